#pragma once

#include <cstdint>
#include <vector>

#include "c64/cpu6502.h"
#include "misc/time_count.h"

// The cycles in which the VIC-II takes the bus from the CPU, as a schedule over one frame:
// the badlines' character fetches and the sprites' pointer and data fetches. Three cycles
// before it takes the bus the VIC-II pulls BA (the CPU's RDY), so the CPU stops at its next
// read while its writes go on; then AEC goes low and the VIC-II owns the bus.
//
// Cycles are counted from cycle 1 of raster line 0 (the VIC-II's own numbering, which starts
// each line at 1): position p is line p / cyclesPerLine, cycle p % cyclesPerLine + 1.
class VicDmaSchedule {
public:
    struct Standard {
        int cyclesPerLine;
        int linesPerFrame;
        int sprite0Fetch;  // the cycle of sprite 0's pointer fetch, at the end of the line before
    };
    static constexpr Standard kPal = {63, 312, 58};   // 6569
    static constexpr Standard kNtsc = {65, 263, 60};  // 6567R8: two more idle cycles before it

    struct Options {
        bool screenOn = true;  // badlines need the display enabled
        int yScroll = 3;       // the fine vertical scroll the KERNAL sets: a badline every line with these low bits
        uint8_t sprites = 0;   // the sprites shown (bit n: sprite n)
        int firstSpriteLine = 0, lastSpriteLine = -1;  // the raster lines they are shown on, inclusive
    };

    VicDmaSchedule(const Standard& standard, const Options& options);

    Cpu6502::Rdy rdy(Cycles cycle) const { return _state[cycle.count() % _state.size()]; }
    Cycles cyclesPerFrame() const { return Cycles(_state.size()); }
    const Standard& standard() const { return _standard; }
    // Cycles of a frame in which BA is low (the most the CPU can lose) and AEC is low.
    int baLowPerFrame() const { return _baLow; }
    int aecLowPerFrame() const { return _aecLow; }

    // The badlines' window, and the span of one sprite's BA before its fetches.
    static constexpr int kFirstDisplayLine = 0x30, kLastDisplayLine = 0xf7;
    static constexpr int kBadlineBa = 12, kBadlineFirstFetch = 15, kBadlineLastFetch = 54;
    static constexpr int kBaLead = 3;

private:
    // Marks BA low from `baFrom` and AEC low from `aecFrom` through `last` (positions in the
    // frame, wrapping).
    void take(int64_t baFrom, int64_t aecFrom, int64_t last);

    Standard _standard;
    std::vector<Cpu6502::Rdy> _state;
    int _baLow = 0, _aecLow = 0;
};
