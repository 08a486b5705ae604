#include "gui/screen_text.h"

#include <cwchar>

#include "gui/glyphs.h"

namespace {

// The C64's graphic characters of the power-on set, by PETSCII code. 60h-7Fh draw the same
// as C0h-DFh and E0h-FEh the same as A0h-BEh; FFh is pi. Lines a C64 draws off the cell's
// centre take the eighth-block lines of the same height or column; its two-pixel lines
// through the centre take the light box-drawing lines.
const char32_t kGraphicsC0[32] = {
    U'\u2500',      // C0 horizontal line, centre
    U'\u2660',      // C1 spade
    U'\u2502',      // C2 vertical line, centre
    U'\U0001FB78',  // C3 horizontal line, one eighth above the centre
    U'\U0001FB77',  // C4 horizontal line, two eighths above
    U'\U0001FB76',  // C5 horizontal line, three eighths above
    U'\U0001FB7A',  // C6 horizontal line, one eighth below
    U'\U0001FB71',  // C7 vertical line, one eighth left of the centre
    U'\U0001FB74',  // C8 vertical line, one eighth right
    U'\u256E',      // C9 arc, left and down
    U'\u2570',      // CA arc, up and right
    U'\u256F',      // CB arc, up and left
    U'\U0001FB7C',  // CC corner, left and bottom edges
    U'\u2572',      // CD diagonal, upper left to lower right
    U'\u2571',      // CE diagonal, lower left to upper right
    U'\U0001FB7D',  // CF corner, left and top edges
    U'\U0001FB7E',  // D0 corner, right and top edges
    U'\u25CF',      // D1 filled circle
    U'\U0001FB7B',  // D2 horizontal line, two eighths below
    U'\u2665',      // D3 heart
    U'\U0001FB70',  // D4 vertical line, two eighths left
    U'\u256D',      // D5 arc, right and down
    U'\u2573',      // D6 diagonal cross
    U'\u25CB',      // D7 circle
    U'\u2663',      // D8 club
    U'\U0001FB75',  // D9 vertical line, two eighths right
    U'\u2666',      // DA diamond
    U'\u253C',      // DB cross of lines
    U'\U0001FB8C',  // DC left half, shaded
    U'\u2502',      // DD vertical line, centre
    U'\u03C0',      // DE pi
    U'\u25E5',      // DF triangle, upper right
};

const char32_t kGraphicsA0[32] = {
    U' ',           // A0 shifted space
    U'\u258C',      // A1 left half block
    U'\u2584',      // A2 lower half block
    U'\u2594',      // A3 upper one eighth block
    U'\u2581',      // A4 lower one eighth block
    U'\u258F',      // A5 left one eighth block
    U'\u2592',      // A6 shade
    U'\u2595',      // A7 right one eighth block
    U'\U0001FB8F',  // A8 lower half, shaded
    U'\u25E4',      // A9 triangle, upper left
    U'\U0001FB87',  // AA right one quarter block
    U'\u251C',      // AB line, right from the centre of a vertical line
    U'\u2597',      // AC lower right quadrant
    U'\u2514',      // AD corner, up and right
    U'\u2510',      // AE corner, left and down
    U'\u2582',      // AF lower one quarter block
    U'\u250C',      // B0 corner, right and down
    U'\u2534',      // B1 line, up from the centre of a horizontal line
    U'\u252C',      // B2 line, down from the centre of a horizontal line
    U'\u2524',      // B3 line, left from the centre of a vertical line
    U'\u258E',      // B4 left one quarter block
    U'\u258D',      // B5 left three eighths block
    U'\U0001FB88',  // B6 right three eighths block
    U'\U0001FB82',  // B7 upper one quarter block
    U'\U0001FB83',  // B8 upper three eighths block
    U'\u2583',      // B9 lower three eighths block
    U'\U0001FB7F',  // BA corner, right and bottom edges
    U'\u2596',      // BB lower left quadrant
    U'\u259D',      // BC upper right quadrant
    U'\u2518',      // BD corner, up and left
    U'\u2598',      // BE upper left quadrant
    U'\u259A',      // BF upper left and lower right quadrants
};

bool isControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// The character a UTF-8 sequence at bytes[i] encodes, and its length in used; 0 for an
// invalid, overlong or surrogate sequence.
char32_t decodeUtf8(const unsigned char* bytes, size_t length, size_t i, size_t& used) {
    const unsigned char lead = bytes[i];
    size_t extra;
    char32_t ch;
    char32_t least;
    if (lead < 0x80) {
        used = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, ch = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, ch = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, ch = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + extra >= length) return 0;
    for (size_t k = 1; k <= extra; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (bytes[i + k] & 0x3F);
    }
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return 0;
    used = extra + 1;
    return ch;
}

// The characters the lower/upper case set draws otherwise, beyond the letters.
char32_t lowerSetGraphic(uint8_t byte) {
    switch (byte) {
    case 0xA9: return U'\U0001FB99';  // shade slashed the other way than DFh
    case 0xBA: return U'\u2713';      // check mark
    case 0xDE: return U'\U0001FB95';  // checker board, where the other set has pi
    case 0xDF: return U'\U0001FB98';  // shade slashed, where the other set has a triangle
    default: return 0;
    }
}

}  // namespace

char32_t petsciiGlyph(uint8_t byte, CharacterSet set) {
    const bool lower = set == CharacterSet::kLowerUpper;
    // A control code shows as the reversed character of its screen code.
    if (byte < 0x20) return petsciiGlyph(static_cast<uint8_t>(0x40 + byte), set) | kReversed;
    if (byte >= 0x80 && byte < 0xA0) return petsciiGlyph(static_cast<uint8_t>(0x40 + byte), set) | kReversed;
    // The same characters under other codes.
    if (byte >= 0x60 && byte < 0x80) byte = static_cast<uint8_t>(byte + 0x60);
    else if (byte >= 0xE0 && byte < 0xFF) byte = static_cast<uint8_t>(byte - 0x40);
    else if (byte == 0xFF) byte = 0xDE;
    if (byte < 0x40) return byte;  // blank, digits and punctuation as in ASCII
    if (byte >= 0x41 && byte <= 0x5A) return lower ? U'a' + (byte - 0x41) : byte;
    if (lower && byte >= 0xC1 && byte <= 0xDA) return U'A' + (byte - 0xC1);
    if (lower && lowerSetGraphic(byte)) return lowerSetGraphic(byte);
    switch (byte) {
    case 0x40: return U'@';
    case 0x5B: return U'[';
    case 0x5C: return U'\u00A3';  // pound
    case 0x5D: return U']';
    case 0x5E: return U'\u2191';  // up arrow
    case 0x5F: return U'\u2190';  // left arrow
    default: break;
    }
    return byte >= 0xC0 ? kGraphicsC0[byte - 0xC0] : kGraphicsA0[byte - 0xA0];
}

int util_cellWidth(char32_t ch) {
    ch &= ~kReversed;
    if (ch < 0x7F) return ch < 0x20 ? -1 : 1;
    return wcwidth(static_cast<wchar_t>(ch));
}

std::u32string util_hostText(const char* bytes, size_t length) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::u32string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        size_t used = 1;
        char32_t ch = decodeUtf8(b, length, i, used);
        if (ch == U'\t')
            ch = U' ';
        else if (ch == 0 || isControl(ch) || util_cellWidth(ch) < 1)
            ch = kPlaceholder;
        out += ch;
        i += used;
    }
    return out;
}

std::u32string util_petsciiText(const char* bytes, size_t length, CharacterSet set) {
    std::u32string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) out += petsciiGlyph(static_cast<uint8_t>(bytes[i]), set);
    return out;
}

std::u32string util_fitCells(const std::u32string& text, size_t cells) {
    std::u32string out;
    size_t used = 0;
    for (char32_t ch : text) {
        const size_t w = static_cast<size_t>(util_cellWidth(ch) > 1 ? 2 : 1);
        if (used + w > cells) break;
        out += ch;
        used += w;
    }
    out.append(cells - used, U' ');
    return out;
}

std::u32string util_fitCellsFromLeft(const std::u32string& text, size_t cells) {
    size_t total = 0;
    for (char32_t ch : text) total += util_cellWidth(ch) > 1 ? 2 : 1;
    if (total <= cells) return util_fitCells(text, cells);
    if (cells == 0) return {};
    // Keep the longest tail that fits beside the ellipsis.
    size_t used = 1;
    size_t start = text.size();
    while (start > 0) {
        const size_t w = util_cellWidth(text[start - 1]) > 1 ? 2 : 1;
        if (used + w > cells) break;
        used += w;
        --start;
    }
    return util_fitCells(U"\u2026" + text.substr(start), cells);
}

std::string util_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t ch : text) appendUtf8(out, ch & ~kReversed);
    return out;
}
