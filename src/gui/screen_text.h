#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes as the characters the window shows for them. Two sources of names meet in one
// window: names from inside C64 images (PETSCII) and names from the host or an archive
// (UTF-8 as a rule). Each is turned into Unicode characters that take one terminal cell
// (or two, for wide characters of host names); nothing that could move the cursor, change
// colours or start an escape sequence ever comes out.

// The character that stands in for a byte or character that cannot be shown.
constexpr char32_t kPlaceholder = U'\uFFFD';

// The C64's two character sets: the upper case and graphics set it starts in, and the
// lower and upper case set that Commodore-Shift switches to.
enum class CharacterSet { kUpperGraphics, kLowerUpper };

// A character drawn reversed carries this bit (above every Unicode character).
constexpr char32_t kReversed = 0x80000000;

// One PETSCII byte as a C64 draws it in `set` between quotes, as LIST shows a name:
// - upper case/graphics: 41h-5Ah as capitals, 61h-7Ah and C1h-DAh as the graphics
//   characters (C1h the spade), so that a shifted letter never passes for a capital;
// - lower/upper case: 41h-5Ah as small letters, 61h-7Ah and C1h-DAh as capitals, and the
//   four graphics characters that set draws otherwise (A9h, BAh, DEh, DFh);
// - the control codes 00h-1Fh and 80h-9Fh, reversed (kReversed), as the character of the
//   screen code the C64 shows for them: 00h-1Fh those of 40h-5Fh, 80h-9Fh those of C0h-DFh.
// 60h-7Fh draw as C0h-DFh, E0h-FEh as A0h-BEh; the shifted space A0h shows blank. The
// graphic characters map to Unicode's Symbols for Legacy Computing or the nearest block or
// box-drawing character. Every byte is one cell and none can drive the terminal.
char32_t petsciiGlyph(uint8_t byte, CharacterSet set = CharacterSet::kUpperGraphics);

// Text of the host (a name on disk, a log line): valid UTF-8 as its characters, every byte
// of an invalid sequence as the placeholder, control characters (C0, DEL, C1) as the
// placeholder except that a tab shows as a blank.
std::u32string util_hostText(const char* bytes, size_t length);
std::u32string util_petsciiText(const char* bytes, size_t length, CharacterSet set = CharacterSet::kUpperGraphics);

// Terminal cells a character takes (reversed or not): 1, or 2 for a wide one; a character of
// no width (a combining mark) or of unknown width is replaced by the placeholder by the
// functions above.
int util_cellWidth(char32_t ch);

// text cut to at most `cells` cells (a wide character that would not fit whole is left
// out) and padded with blanks to exactly that many.
std::u32string util_fitCells(const std::u32string& text, size_t cells);
// text cut from the left, with "…" in front, so that its end fits in `cells` cells (a
// path whose innermost levels matter most).
std::u32string util_fitCellsFromLeft(const std::u32string& text, size_t cells);

// The characters as UTF-8, reversed ones as themselves.
std::string util_utf8(const std::u32string& text);
