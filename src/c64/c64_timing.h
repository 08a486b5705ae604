#pragma once

#include <cstdint>
#include <vector>

#include "link/bus_timing.h"
#include "misc/time_count.h"

// The C64's time base: its CPU clock and the VIC-II's DMA, which stops the CPU for up to 43
// cycles on the badline of each character row of the display window while the screen is
// on, and for the sprites shown on a raster line. Positions are counted in clock cycles
// from the C64's own time zero; this model alone turns them into bus time.
class C64TimingModel {
public:
    struct Clock {
        uint64_t hz;
        int cyclesPerLine;
        int linesPerFrame;
    };
    static constexpr Clock kPal = {kPalHz, 63, 312};    // 6569
    static constexpr Clock kNtsc = {kNtscHz, 65, 263};  // 6567R8
    static constexpr int kBadlineStall = kBadlineStallCycles;
    static constexpr int kMaxSprites = 8;

    // `stallCycles` is a badline's stall, 0 for a blanked screen. `sprites` (0 to 8) shows
    // sprites 0 to n-1 on every raster line. `rasterPhase` shifts the raster against time zero.
    explicit C64TimingModel(const Clock& clock = kPal, int stallCycles = kBadlineStall, Cycles rasterPhase = Cycles(0),
                            int sprites = 0);

    const Clock& clock() const { return _clock; }
    int stallCycles() const { return _stall; }
    int sprites() const { return _sprites; }

    // The cycle at which an access lands that the CPU makes after executing `n` cycles from
    // `cycle`, stolen cycles skipped; never a stolen cycle itself.
    Cycles advance(Cycles cycle, Cycles n) const;
    bool stolen(Cycles cycle) const;

    // Conversions to and from nanoseconds since time zero.
    Nanoseconds nanoseconds(Cycles cycle) const;
    Cycles cycleAtOrAfter(Nanoseconds ns) const;
    // The whole cycles that fit into `span`.
    Cycles cyclesFor(Nanoseconds span) const;

private:
    struct Window {
        uint64_t begin, end;  // frame positions, end exclusive, within the frame
    };
    // The window holding or following frame position `pos`; its begin may lie in the next frame.
    const Window* windowAt(uint64_t pos, uint64_t& frameOffset) const;
    // Adds the stolen cycles [begin, end) of the frame, wrapping past its end.
    void steal(uint64_t begin, uint64_t end);

    Clock _clock;
    int _stall;
    int _sprites;
    uint64_t _phase;
    uint64_t _frame;
    std::vector<Window> _windows;  // in frame order, none touching another
};
