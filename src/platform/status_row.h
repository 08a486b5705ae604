#pragma once

#include <cstdint>

// Where status characters go: the first 64 cells of the top row of the screen.
class StatusRow {
public:
    virtual ~StatusRow() = default;
    virtual void putCell(int column, uint8_t ch) = 0;
};
