// The user interface's pieces that need no terminal: the debug terminal's ring, the list
// lines, the glyphs of names, the status row's output and the pacing of the screen.

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "fs/dir_list.h"
#include "gui/glyphs.h"
#include "gui/gui.h"
#include "gui/screen_pacer.h"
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

TEST(GlyphTest, EveryByteShowsAsOnePrintableCharacter) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int b = 0; b < 256; ++b) {
        for (char32_t glyph : {glyphOf(static_cast<uint8_t>(b)), nameGlyphOf(static_cast<uint8_t>(b))}) {
            EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0)) << "byte " << b;
            EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << b;
            std::string utf8;
            appendUtf8(utf8, glyph);
            std::mbstate_t state{};
            wchar_t decoded = 0;
            EXPECT_EQ(std::mbrtowc(&decoded, utf8.data(), utf8.size(), &state), utf8.size()) << "byte " << b;
            EXPECT_EQ(static_cast<char32_t>(decoded), glyph);
        }
    }
    EXPECT_EQ(nameGlyphOf(0xa0), U' ');
    EXPECT_EQ(glyphOf(0xa0), U'\u00e1');
    EXPECT_EQ(nameGlyphOf('A'), U'A');
    EXPECT_EQ(nameGlyphOf(0x1b), U'\u2190');
    EXPECT_NE(nameGlyphOf(0xa1), nameGlyphOf(0xa2));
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
