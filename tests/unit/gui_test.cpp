// The user interface's pieces that need no terminal: the debug terminal's ring, the list
// lines, the characters of names and host text, the activity line's texts, the status
// row's output and the pacing of the screen.

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <map>
#include <string>

#include "fs/dir_list.h"
#include "gui/glyphs.h"
#include "gui/activity_line.h"
#include "gui/dir_list_view.h"
#include "gui/screen_pacer.h"
#include "gui/screen_text.h"
#include "gui/terminal_io.h"
#include "gui/terminal_ring.h"

namespace {

void write(TerminalRing& ring, const std::string& text) { ring.write(text.data(), text.size()); }

// What a view of `height` rows scrolled to its newest line shows.
std::vector<std::string> lastPage(const TerminalRing& ring, int height) {
    int top = std::max(0, ring.lineLimit() - height);
    std::vector<std::string> rows;
    for (int row = 0; row < height; ++row) {
        int slot = ring.slotForRow(top, row, height);
        rows.push_back(slot < 0 ? "-" : ring.slot(slot));
    }
    return rows;
}

}  // namespace

TEST(TerminalRingTest, JoinsWritesOnTheCurrentLine) {
    TerminalRing ring;
    write(ring, "abc");
    write(ring, "def\n");
    write(ring, "next");
    EXPECT_EQ(ring.slot(0), "abcdef");
    EXPECT_EQ(ring.current(), 1);
    EXPECT_EQ(ring.slot(1), "next");
    EXPECT_EQ(ring.lineLimit(), 2);
}

TEST(TerminalRingTest, NoScrollRangeBeforeTheFirstLineFeed) {
    TerminalRing ring;
    write(ring, "no line feed yet");
    EXPECT_EQ(ring.lineLimit(), 0);
    EXPECT_EQ(lastPage(ring, 3), (std::vector<std::string>{"no line feed yet", "-", "-"}));
}

TEST(TerminalRingTest, TwoLineFeedsLeaveAnEmptyLine) {
    TerminalRing ring;
    write(ring, "one\n\ntwo");
    EXPECT_EQ(ring.current(), 2);
    EXPECT_EQ(ring.lineLimit(), 3);
    EXPECT_EQ(lastPage(ring, 5), (std::vector<std::string>{"one", "", "two", "-", "-"}));
}

TEST(TerminalRingTest, ZeroByteEndsTheWrite) {
    TerminalRing ring;
    const char data[] = "ab\0cd\nef";
    ring.write(data, sizeof data - 1);
    EXPECT_EQ(ring.slot(0), "ab");
    EXPECT_EQ(ring.current(), 0);
    EXPECT_EQ(ring.lineLimit(), 0);
}

TEST(TerminalRingTest, WrapsAfter201LinesKeepingTheNewest200) {
    TerminalRing ring;
    for (int i = 0; i <= 200; ++i) write(ring, "line " + std::to_string(i) + "\n");
    EXPECT_EQ(ring.highest(), 199);
    EXPECT_EQ(ring.lineLimit(), 200);
    EXPECT_EQ(ring.current(), 1);
    int kept = 0;
    for (int slot = 0; slot < TerminalRing::kLines; ++slot) {
        EXPECT_NE(ring.slot(slot), "line 0");
        EXPECT_NE(ring.slot(slot), "line 1");
        kept += !ring.slot(slot).empty();
    }
    EXPECT_EQ(kept, 199);  // lines 2..200; the 200th line is the empty current one
    EXPECT_EQ(lastPage(ring, 5), (std::vector<std::string>{"line 197", "line 198", "line 199", "line 200", ""}));
    // The first line of the scroll range is the oldest kept.
    EXPECT_EQ(ring.slot(ring.slotForRow(0, 0, 5)), "line 2");
}

TEST(TerminalRingTest, KeepsTextBeyondTheEightiethColumn) {
    TerminalRing ring;
    std::string longLine(100, 'x');
    write(ring, longLine + "\n");
    EXPECT_EQ(ring.slot(0), longLine);
}

TEST(ListLineTest, FormatsBlocksNameAndType) {
    DirList list;
    list.add("GAMES", 1234, " PRG ");
    list.add("A NAME LONGER THAN SIXTEEN", 65535 + 3, " SEQ ");
    list.add(std::string("PAD\xa0\xa0", 5), 0, "DEV");
    char line[64];
    struct Case {
        int item;
        int maxLen;
        const char* expected;
    } cases[] = {
        {0, 64, "1234  GAMES             PRG "},
        {1, 64, "2     A NAME LONGER TH  SEQ "},  // 16-bit count, name cut to 16
        {2, 64, "0     PAD\xa0\xa0            DEV  "},
        {0, 12, "1234  GAMES"},  // at most maxLen - 1 characters
    };
    for (const Case& c : cases) {
        DirListView::getText(&list, line, c.item, c.maxLen);
        EXPECT_EQ(std::string(line), c.expected) << "item " << c.item << ", maxLen " << c.maxLen;
    }
    DirListView::getText(&list, line, 0, 64);
    EXPECT_EQ(std::strlen(line), 28u);
}

TEST(ListLineTest, BrokenInvariantsStopTheProgram) {
    DirList list;
    list.add("ONE", 1, " PRG ");
    char line[64];
    const std::string prefix = "assertion failed \\(file: gui/gui, line: [0-9]+\\)\n";
    EXPECT_DEATH(DirListView::getText(&list, line, 0, 10), prefix + "maxLen > 10\n\n");
    EXPECT_DEATH(DirListView::getText(&list, line, 1, 64), prefix + "de != NULL\n\n");
}

// Both pictures of a byte, the status row's and a PETSCII name's in either set, are one
// printable cell that survives the way to the terminal as UTF-8.
TEST(GlyphTest, EveryByteShowsAsOnePrintableCharacter) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        for (char32_t shown : {glyphOf(byte), petsciiGlyph(byte, CharacterSet::kUpperGraphics),
                               petsciiGlyph(byte, CharacterSet::kLowerUpper)}) {
            const char32_t glyph = shown & ~kReversed;
            EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0)) << "byte " << b;
            EXPECT_NE(glyph, kPlaceholder) << "byte " << b;
            EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << b;
            std::string utf8;
            appendUtf8(utf8, glyph);
            std::mbstate_t state{};
            wchar_t decoded = 0;
            EXPECT_EQ(std::mbrtowc(&decoded, utf8.data(), utf8.size(), &state), utf8.size()) << "byte " << b;
            EXPECT_EQ(static_cast<char32_t>(decoded), glyph);
        }
    }
    EXPECT_EQ(glyphOf(0xa0), U'\u00e1');
    EXPECT_EQ(glyphOf(0x1b), U'\u2190');
}

// Within one set no two bytes look alike, but for the codes a C64 draws the same: 60h-7Fh
// as C0h-DFh, E0h-FEh as A0h-BEh, FFh as DEh, the shifted space as the blank, and the two
// vertical lines C2h and DDh (so also 82h and 9Dh).
TEST(PetsciiTest, EachSetTellsTheBytesApart) {
    const auto same = [](int b) {
        if (b >= 0x60 && b < 0x80) b += 0x60;
        else if (b >= 0xe0 && b < 0xff) b -= 0x40;
        else if (b == 0xff) b = 0xde;
        if (b == 0xa0) b = 0x20;
        if (b == 0xdd || b == 0x9d) b -= 0x1b;
        return b;
    };
    for (CharacterSet set : {CharacterSet::kUpperGraphics, CharacterSet::kLowerUpper}) {
        std::map<char32_t, int> first;
        for (int b = 0; b < 256; ++b) {
            const auto [at, fresh] = first.emplace(petsciiGlyph(static_cast<uint8_t>(b), set), same(b));
            EXPECT_EQ(at->second, same(b)) << std::hex << b << " looks like " << at->second;
        }
    }
}

TEST(PetsciiTest, NamesShowAsTheC64DrawsThem) {
    const char32_t R = kReversed;
    const struct {
        uint8_t byte;
        char32_t upper;  // the upper case/graphics set, the C64's first
        char32_t lower;  // the lower/upper case set
    } cases[] = {
        {0x41, U'A', U'a'},                  {0x5a, U'Z', U'z'},                  // unshifted letters
        {0xc1, U'\u2660', U'A'},             {0xd3, U'\u2665', U'S'},             // shifted: spade, heart
        {0xda, U'\u2666', U'Z'},             {0x61, U'\u2660', U'A'},             // 61h-7Ah as C1h-DAh
        {0x30, U'0', U'0'},                  {0x2e, U'.', U'.'},                  {0x40, U'@', U'@'},
        {0x5c, U'\u00a3', U'\u00a3'},        {0x5e, U'\u2191', U'\u2191'},        {0x5f, U'\u2190', U'\u2190'},
        {0xa0, U' ', U' '},                  {0x60, U'\u2500', U'\u2500'},        {0xc0, U'\u2500', U'\u2500'},
        {0xdb, U'\u253c', U'\u253c'},        {0xa6, U'\u2592', U'\u2592'},        {0xa4, U'\u2581', U'\u2581'},
        {0xb7, U'\U0001fb82', U'\U0001fb82'},  // E0h-FEh as A0h-BEh:
        {0xe9, U'\u25e4', U'\U0001fb99'},     {0xa9, U'\u25e4', U'\U0001fb99'},   // the sets differ here
        {0xba, U'\U0001fb7f', U'\u2713'},     {0xde, U'\u03c0', U'\U0001fb95'},   // ... and here
        {0xff, U'\u03c0', U'\U0001fb95'},     {0xdf, U'\u25e5', U'\U0001fb98'},
        // Control codes as a C64 draws them between quotes: reversed.
        {0x00, R | U'@', R | U'@'},          {0x05, R | U'E', R | U'e'},          // nothing, white
        {0x0d, R | U'M', R | U'm'},          {0x1c, R | U'\u00a3', R | U'\u00a3'},  // return, red
        {0x93, R | U'\u2665', R | U'S'},     {0x90, R | U'\U0001fb7e', R | U'P'},  // clear, black
    };
    for (const auto& c : cases) {
        EXPECT_EQ(petsciiGlyph(c.byte, CharacterSet::kUpperGraphics), c.upper) << std::hex << int(c.byte);
        EXPECT_EQ(petsciiGlyph(c.byte, CharacterSet::kLowerUpper), c.lower) << std::hex << int(c.byte);
    }
    // HELLO as a C64 types it; the shifted letters are another name.
    EXPECT_EQ(util_petsciiText("HELLO", 5), U"HELLO");
    EXPECT_EQ(util_petsciiText("\xc1SPADE", 6), U"\u2660SPADE");
    EXPECT_EQ(util_petsciiText("\xc1SPADE", 6, CharacterSet::kLowerUpper), U"Aspade");
    // A zero byte is a character like any other.
    EXPECT_EQ(util_petsciiText("\0ERO", 4), std::u32string(1, R | U'@') + U"ERO");
    EXPECT_EQ(util_utf8(std::u32string(1, R | U'@') + U"ERO"), "@ERO");
}

TEST(HostTextTest, ValidUtf8AsItselfEverythingElseAsThePlaceholder) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const char32_t P = kPlaceholder;
    const struct {
        std::string bytes;
        std::u32string shown;
    } cases[] = {
        {"\xc3\x9c" "n\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9", U"\u00dcn\u00efc\u00f6d\u00e9"},
        {"\xe6\x97\xa5.prg", U"\u65e5.prg"},
        {"a\xff" "b", U"a" + std::u32string(1, P) + U"b"},
        {"\x1b[2J", std::u32string(1, P) + U"[2J"},           // no escape sequence gets through
        {"\xc2\x9b" "31m", std::u32string(1, P) + U"31m"},    // nor the one-character CSI
        {"\xc0\xaf", std::u32string(2, P)},                   // overlong
        {"\xed\xa0\x80", std::u32string(3, P)},               // a surrogate
        {"ab\xe6\x97", U"ab" + std::u32string(2, P)},          // cut short
        {"e\xcc\x81", U"e" + std::u32string(1, P)},            // a combining mark has no cell
        {"a\tb\x7f", U"a b" + std::u32string(1, P)},
    };
    for (const auto& c : cases) EXPECT_EQ(util_hostText(c.bytes.data(), c.bytes.size()), c.shown) << c.bytes;
}

TEST(HostTextTest, FitsCellsCountingWideCharacters) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(util_fitCells(U"\u65e5\u672c", 3), U"\u65e5 ");  // the second wide one would not fit whole
    EXPECT_EQ(util_fitCells(U"ab", 4), U"ab  ");
    EXPECT_EQ(util_fitCellsFromLeft(U"C:/GAMES/DISK.D64/", 20), U"C:/GAMES/DISK.D64/  ");
    EXPECT_EQ(util_fitCellsFromLeft(U"C:/GAMES/DISK.D64/", 10), U"\u2026DISK.D64/");
    EXPECT_EQ(util_utf8(U"\u00a3\U0001fb82"), "\xc2\xa3\xf0\x9f\xae\x82");
}

TEST(ListLineTest, TheWindowShowsNamesInCells) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    DirList list;
    const DirEntry* games = list.add("GAMES", 1234, " PRG ");
    const DirEntry* shifted = list.add("\xc8\xc5\xcc\xcc\xcf", 3, " SEQ ");
    const DirEntry* zero = list.add(std::string("\0ERO", 4), 1, " PRG ");
    const DirEntry* host = list.addHost("twenty-chars-name-xy.prg", 1, " PRG ");
    EXPECT_EQ(DirListView::lineText(games, 28), U"1234  GAMES             PRG ");
    // Shifted letters are graphics in the C64's first set, capitals in the other.
    EXPECT_EQ(DirListView::lineText(shifted, 28), U"3     \U0001fb74\U0001fb76\U0001fb7c\U0001fb7c\U0001fb7d             SEQ ");
    EXPECT_EQ(DirListView::lineText(shifted, 28, CharacterSet::kLowerUpper), U"3     HELLO             SEQ ");
    EXPECT_EQ(DirListView::lineText(zero, 28), U"1     " + std::u32string(1, kReversed | U'@') + U"ERO              PRG ");
    EXPECT_EQ(DirListView::lineText(games, 12), U"1234  GAMES ");
    EXPECT_EQ(DirListView::lineText(games, 32), U"1234  GAMES             PRG     ");
    // The C64 name, the one the C64 types; the host's beside it where there is room, cut
    // with a mark.
    const std::string hostName = "twenty-chars-name-xy.prg";
    const struct {
        size_t cells;
        std::u32string line;
    } wide[] = {
        {35, U"1     TWENTY-CHARS-NAM  PRG        "},  // 80 columns: no room
        {40, U"1     TWENTY-CHARS-NAM  PRG   twenty-ch\u2026"},
        {54, U"1     TWENTY-CHARS-NAM  PRG   twenty-chars-name-xy.prg"},
        {60, U"1     TWENTY-CHARS-NAM  PRG   twenty-chars-name-xy.prg      "},
    };
    for (const auto& w : wide)
        EXPECT_EQ(DirListView::lineText(host, w.cells, CharacterSet::kUpperGraphics, hostName), w.line) << w.cells;
}

TEST(ActivityLineTest, ProgressAndResultTexts) {
    EXPECT_EQ(ActivityLine::withSeparators(0), "0");
    EXPECT_EQ(ActivityLine::withSeparators(999), "999");
    EXPECT_EQ(ActivityLine::withSeparators(40002), "40,002");
    EXPECT_EQ(ActivityLine::withSeparators(1234567), "1,234,567");
    EXPECT_EQ(ActivityLine::rateText(689, 1'000'000'000), "689 B/s");
    EXPECT_EQ(ActivityLine::rateText(20480, 10'000'000'000), "2.0 KB/s");
    EXPECT_EQ(ActivityLine::rateText(26, 0), "");
    EXPECT_EQ(util_utf8(ActivityLine::progressText("GAME", 12700, 40002, 0)), "LOAD GAME: 12,700 of 40,002 bytes");
    EXPECT_EQ(util_utf8(ActivityLine::progressText("GAME", 20480, 40002, 10'000'000'000)),
              "LOAD GAME: 20,480 of 40,002 bytes, 2.0 KB/s");
    const uint64_t same = ~uint64_t{0};  // real time is bus time: keep the real time out of the text
    const struct {
        uint64_t sent, size, busNs;
        bool whole;
        uint64_t realNs;
        const char* text;
    } results[] = {
        {40002, 40002, 58'000'000'000, true, same, "LOAD GAME: 40,002 bytes in 58 s, 690 B/s"},
        {40002, 40002, 2'345'000'000, true, same, "LOAD GAME: 40,002 bytes in 2.3 s, 16.7 KB/s"},
        {26, 26, 37'400'000, true, same, "LOAD GAME: 26 bytes in 37 ms, 695 B/s"},
        {12700, 40002, 12'000'000'000, false, same, "LOAD GAME cut short: 12,700 of 40,002 bytes in 12 s, 1.0 KB/s"},
        // The bus of the simulation runs faster than real time: both are said.
        {37928, 37928, 55'000'000'000, true, 10'000'000'000, "LOAD GAME: 37,928 bytes in 55 s, 690 B/s (simulated: 10 s real)"},
        {37928, 37928, 55'000'000'000, true, 54'000'000'000, "LOAD GAME: 37,928 bytes in 55 s, 690 B/s"},
        // What the C64 got counts, not the size the file was listed with.
        {600, 0, 1'000'000'000, true, same, "LOAD GAME: 600 bytes in 1.0 s, 600 B/s"},
    };
    for (const auto& r : results)
        EXPECT_EQ(util_utf8(ActivityLine::resultText("GAME", r.sent, r.size, r.busNs, r.whole,
                                                     r.realNs == same ? r.busNs : r.realNs)),
                  r.text);
    // The name as the C64 sent it, in the list's characters: a control code reversed, a
    // shifted letter as the set draws it.
    EXPECT_EQ(ActivityLine::progressText("\x05\xc7""AME", 0, 0, 0),
              std::u32string(U"LOAD ") + static_cast<char32_t>(kReversed | U'E') + U"\U0001fb71AME: 0 bytes");
    EXPECT_EQ(ActivityLine::resultText("\x05\xc7""AME", 4, 4, 0, true, 0, CharacterSet::kLowerUpper),
              std::u32string(U"LOAD ") + static_cast<char32_t>(kReversed | U'e') + U"Game: 4 bytes in 0 ms");
}

TEST(TerminalStatusRowTest, WritesOnlyChangedCellsInOneSequence) {
    int shown = 0;
    TerminalStatusRow row(nullptr, true, [&] { ++shown; });
    row.putCell(0, 'a');
    row.putCell(1, 0x1b);  // a data byte that must not reach the terminal as a control
    row.putCell(5, '>');
    row.putCell(63, 'z');
    row.putCell(64, 'x');  // beyond the row: ignored
    EXPECT_EQ(shown, 4);
    EXPECT_TRUE(row.dirty());
    EXPECT_EQ(row.takeOutput(80), "\0337\033[0;97;40m\033[1;1Ha\u2190\033[1;6H>\033[1;64Hz\0338");
    EXPECT_FALSE(row.dirty());
    EXPECT_EQ(row.takeOutput(80), "");
    row.putCell(2, 0xc1);
    row.putCell(40, 'q');
    // A narrow terminal shows what fits; an ASCII terminal gets no other bytes.
    TerminalStatusRow ascii(nullptr, false, nullptr);
    ascii.putCell(2, 0xc1);
    EXPECT_EQ(ascii.takeOutput(10), "\0337\033[0;97;40m\033[1;3H?\0338");
    EXPECT_EQ(row.takeOutput(10), "\0337\033[0;97;40m\033[1;3H\u2534\0338");
}

TEST(ScreenPacerTest, WaitsForAQuietBusAndLimitsTheRate) {
    ScreenPacer::Settings s;
    s.busGapNs = 500'000;
    s.quietNs = 50'000'000;
    s.safePeriodNs = 100'000'000;
    s.idlePeriodNs = 50'000'000;
    ScreenPacer pacer(s);
    uint64_t t = 1'000'000'000;
    // Idle turns 110 us apart: the bus stays quiet.
    for (int i = 0; i < 10; ++i, t += 110'000) {
        pacer.turnBegins(t);
        EXPECT_TRUE(pacer.quiet(t));
        pacer.turnEnds(t + 10'000);
    }
    // A 2 ms gap between turns is a bus command: no full update for the next 50 ms.
    t += 2'000'000;
    pacer.turnBegins(t);
    EXPECT_FALSE(pacer.quiet(t));
    EXPECT_FALSE(pacer.takeIdleUpdate(t));
    EXPECT_FALSE(pacer.quiet(t + 49'000'000));
    EXPECT_TRUE(pacer.quiet(t + 50'000'000));
    EXPECT_TRUE(pacer.takeIdleUpdate(t + 50'000'000));
    EXPECT_FALSE(pacer.takeIdleUpdate(t + 60'000'000));
    EXPECT_TRUE(pacer.takeIdleUpdate(t + 100'000'000));
    // Safe points: one update per period.
    EXPECT_TRUE(pacer.safeUpdateDue(t));
    pacer.safeUpdated(t);
    EXPECT_FALSE(pacer.safeUpdateDue(t + 99'000'000));
    EXPECT_TRUE(pacer.safeUpdateDue(t + 100'000'000));
}
