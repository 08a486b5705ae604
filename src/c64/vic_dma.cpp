#include "c64/vic_dma.h"

#include <cstddef>

VicDmaSchedule::VicDmaSchedule(const Standard& standard, const Options& options)
    : _standard(standard),
      _state(static_cast<std::size_t>(standard.cyclesPerLine) * static_cast<std::size_t>(standard.linesPerFrame),
             Cpu6502::Rdy::kHigh) {
    const int64_t perLine = standard.cyclesPerLine;
    // Position of cycle `cycle` (1-based) of raster line `line`.
    auto at = [perLine](int64_t line, int64_t cycle) { return line * perLine + cycle - 1; };
    if (options.screenOn) {
        for (int line = kFirstDisplayLine; line <= kLastDisplayLine; ++line) {
            if ((line & 7) != (options.yScroll & 7)) continue;
            take(at(line, kBadlineBa), at(line, kBadlineFirstFetch), at(line, kBadlineLastFetch));
        }
    }
    for (int line = options.firstSpriteLine; line <= options.lastSpriteLine; ++line) {
        for (int n = 0; n < 8; ++n) {
            if (!(options.sprites & (1u << n))) continue;
            // Sprites 0-2 fetch for a line at the end of the line before, 3-7 at its start;
            // each takes its pointer cycle and the one after for its three data bytes.
            int64_t fetch = n < 3 ? at(line - 1, standard.sprite0Fetch + 2 * n) : at(line, 1 + 2 * (n - 3));
            take(fetch - kBaLead, fetch, fetch + 1);
        }
    }
    for (Cpu6502::Rdy r : _state) {
        _baLow += r != Cpu6502::Rdy::kHigh;
        _aecLow += r == Cpu6502::Rdy::kLowOffBus;
    }
}

void VicDmaSchedule::take(int64_t baFrom, int64_t aecFrom, int64_t last) {
    const auto frame = static_cast<int64_t>(_state.size());
    for (int64_t p = baFrom; p <= last; ++p) {
        Cpu6502::Rdy& r = _state[static_cast<std::size_t>(((p % frame) + frame) % frame)];
        if (p >= aecFrom)
            r = Cpu6502::Rdy::kLowOffBus;
        else if (r == Cpu6502::Rdy::kHigh)
            r = Cpu6502::Rdy::kLowOnBus;
    }
}
