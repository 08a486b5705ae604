#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The debug terminal's text: the last 200 lines in a ring. Text is appended to the current
// line; a line feed starts the next one, which replaces the oldest line once the ring is
// full; a zero byte ends the write. Line feeds are never stored.
class TerminalRing {
public:
    static constexpr int32_t kLines = 200;
    static constexpr int32_t kColumns = 80;  // the horizontal scroll limit

    void write(const char* data, size_t length);

    int32_t current() const { return _current; }
    int32_t highest() const { return _highest; }
    // Lines in the scroll range: 0 until the first line feed, then highest + 1.
    int32_t lineLimit() const { return _highest > 0 ? _highest + 1 : 0; }
    // The text in ring slot index; empty for an empty line.
    const std::string& slot(int32_t index) const { return _lines[static_cast<size_t>(index)]; }

    // The ring slot shown in row `row` of a view `height` rows high whose first row shows
    // line `top` of the scroll range: the oldest kept line is line 0 once the ring has wrapped.
    // -1 for a row below the last line.
    int32_t slotForRow(int32_t top, int32_t row, int32_t height) const;

private:
    int32_t _current = 0;
    int32_t _highest = 0;
    std::array<std::string, kLines> _lines;
};
