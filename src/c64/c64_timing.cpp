#include "c64/c64_timing.h"

#include <algorithm>

namespace {
constexpr int kFirstDisplayLine = 0x30;
constexpr int kLastDisplayLine = 0xf7;
constexpr int kYScroll = 3;  // the value the KERNAL sets
constexpr uint64_t kStallStartCycle = 12;
// Sprite 0's data is fetched in the 3rd and 4th cycle of the last 8 of a line (cycles 58-59
// of 63 on the 6569, 60-61 of 65 on the 6567R8), sprite n two cycles later each, into the
// next line. BA goes low 3 cycles before a sprite's first fetch, and stays low from one
// sprite to the next: sprites 0 to n-1 stop the CPU for 3 + 2n cycles from here on.
constexpr uint64_t kSpriteStartFromLineEnd = 8;
constexpr uint64_t kSpriteLeadIn = 3;
constexpr uint64_t kCyclesPerSprite = 2;
static_assert(kSpriteLeadIn + kCyclesPerSprite * C64TimingModel::kMaxSprites == kSpritesStallCycles);
constexpr unsigned __int128 kNsPerSecond = 1000000000u;
}  // namespace

C64TimingModel::C64TimingModel(const Clock& clock, int stallCycles, Cycles rasterPhase, int sprites)
    : _clock(clock),
      _stall(stallCycles),
      _sprites(std::clamp(sprites, 0, kMaxSprites)),
      _frame(static_cast<uint64_t>(clock.cyclesPerLine) * static_cast<uint64_t>(clock.linesPerFrame)) {
    _phase = rasterPhase.count() % _frame;
    const uint64_t perLine = static_cast<uint64_t>(clock.cyclesPerLine);
    const uint64_t shown = static_cast<uint64_t>(std::clamp(sprites, 0, kMaxSprites));
    for (uint64_t line = 0; line < static_cast<uint64_t>(clock.linesPerFrame); ++line) {
        const uint64_t start = line * perLine;
        const bool badline = line >= kFirstDisplayLine && line <= kLastDisplayLine && (line & 7) == kYScroll;
        if (_stall > 0 && badline) steal(start + kStallStartCycle, start + kStallStartCycle + static_cast<uint64_t>(_stall));
        if (shown > 0) {
            const uint64_t begin = start + perLine - kSpriteStartFromLineEnd;
            steal(begin, begin + kSpriteLeadIn + kCyclesPerSprite * shown);
        }
    }
    std::sort(_windows.begin(), _windows.end(), [](const Window& a, const Window& b) { return a.begin < b.begin; });
    std::vector<Window> merged;
    for (const Window& w : _windows) {
        if (!merged.empty() && w.begin <= merged.back().end) merged.back().end = std::max(merged.back().end, w.end);
        else merged.push_back(w);
    }
    _windows = std::move(merged);
}

void C64TimingModel::steal(uint64_t begin, uint64_t end) {
    if (end <= _frame) {
        _windows.push_back({begin, end});
        return;
    }
    if (begin < _frame) _windows.push_back({begin, _frame});
    _windows.push_back({begin >= _frame ? begin - _frame : 0, end - _frame});
}

const C64TimingModel::Window* C64TimingModel::windowAt(uint64_t pos, uint64_t& frameOffset) const {
    frameOffset = 0;
    auto w = std::upper_bound(_windows.begin(), _windows.end(), pos, [](uint64_t p, const Window& x) { return p < x.end; });
    if (w != _windows.end()) return &*w;
    frameOffset = _frame;
    return &_windows.front();
}

bool C64TimingModel::stolen(Cycles cycle) const {
    if (_windows.empty()) return false;
    uint64_t pos = (cycle.count() + _phase) % _frame;
    uint64_t offset;
    const Window* w = windowAt(pos, offset);
    return pos >= w->begin + offset;
}

Cycles C64TimingModel::advance(Cycles cycle, Cycles n) const {
    if (_windows.empty()) return cycle + n;
    uint64_t c = cycle.count();
    uint64_t left = n.count();
    for (;;) {
        uint64_t pos = (c + _phase) % _frame;
        uint64_t offset;
        const Window* w = windowAt(pos, offset);
        uint64_t begin = w->begin + offset;
        uint64_t end = w->end + offset;
        if (pos >= begin) {  // inside a stall: the CPU waits for its end
            c += end - pos;
            continue;
        }
        uint64_t free = begin - pos;
        if (left < free) return Cycles(c + left);
        c += free;
        left -= free;
    }
}

Nanoseconds C64TimingModel::nanoseconds(Cycles cycle) const {
    return Nanoseconds(static_cast<uint64_t>(static_cast<unsigned __int128>(cycle.count()) * kNsPerSecond / _clock.hz));
}

Cycles C64TimingModel::cycleAtOrAfter(Nanoseconds ns) const {
    unsigned __int128 scaled = static_cast<unsigned __int128>(ns.count()) * _clock.hz;
    return Cycles(static_cast<uint64_t>((scaled + kNsPerSecond - 1) / kNsPerSecond));
}

Cycles C64TimingModel::cyclesFor(Nanoseconds span) const {
    return Cycles(static_cast<uint64_t>(static_cast<unsigned __int128>(span.count()) * _clock.hz / kNsPerSecond));
}
