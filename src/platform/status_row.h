#pragma once

#include <cstdint>

// Where status characters go: the first 64 cells of the top row of the screen.
class StatusRow {
public:
    virtual ~StatusRow() = default;
    virtual void putCell(int column, uint8_t ch) = 0;
    // The spinner's turn in the cell where the next status character will go; a sink that
    // records the trace can leave it out.
    virtual void putSpinner(int column, uint8_t ch) { putCell(column, ch); }
};
