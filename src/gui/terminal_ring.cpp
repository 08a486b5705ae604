#include "gui/terminal_ring.h"

void TerminalRing::write(const char* data, size_t length) {
    const char* p = data;
    const char* end = data + length;
    for (;;) {
        const char* run = p;
        while (p < end && *p != '\n' && *p != '\0') ++p;
        if (p > run) _lines[static_cast<size_t>(_current)].append(run, static_cast<size_t>(p - run));
        if (p == end || *p == '\0') return;
        ++p;  // the line feed
        _current = (_current + 1) % kLines;
        if (_current > _highest) _highest = _current;
        std::string().swap(_lines[static_cast<size_t>(_current)]);
    }
}

int32_t TerminalRing::slotForRow(int32_t top, int32_t row, int32_t height) const {
    if (_highest < height) return top + row <= _highest ? top + row : -1;
    int32_t index = _current - (_highest - top) + row;
    return index < 0 ? index + kLines : index;
}
