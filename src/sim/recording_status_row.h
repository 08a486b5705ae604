#pragma once

#include <cstdint>
#include <string>

#include "platform/status_row.h"

// A status row that remembers the cells and every status character written, in order; the
// spinner's turns show in the cells only.
class RecordingStatusRow : public StatusRow {
public:
    static constexpr int kCells = 64;

    RecordingStatusRow() : _cells(kCells, ' ') {}

    void putCell(int column, uint8_t ch) override {
        if (column >= 0 && column < kCells) _cells[static_cast<size_t>(column)] = static_cast<char>(ch);
        _written += static_cast<char>(ch);
    }

    void putSpinner(int column, uint8_t ch) override {
        if (column >= 0 && column < kCells) _cells[static_cast<size_t>(column)] = static_cast<char>(ch);
    }

    const std::string& cells() const { return _cells; }
    const std::string& written() const { return _written; }
    void clear() { _written.clear(); }

private:
    std::string _cells;
    std::string _written;
};
