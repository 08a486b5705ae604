#include "protocol/protocol_timing.h"

namespace {

// The most cycles the VIC-II takes from the CPU between two of its looks at the bus, with
// 8 sprites on every line and the screen on (see ProtocolTiming), and the 6569's clock.
constexpr long kDmaCycles = 19 + 43 + 19;
constexpr long kPalHz = 985248;

// A phase the C64 sees with a look every `loopCycles` cycles of its own, DMA between and
// 20 % over: in microseconds of the slower (PAL) clock, rounded up. It outlasts the NTSC
// C64's worst gap by 24 %.
constexpr uint16_t seenUs(long loopCycles) {
    return static_cast<uint16_t>(((loopCycles + kDmaCycles) * 12 * 1'000'000 + kPalHz * 10 - 1) / (kPalHz * 10));
}

// ACPTR looks for CLOCK held before bit 0 in its 35-cycle end-of-data timer loop, and for
// the edges of the bits in a 15-cycle loop. (The virtual C64 with 8 sprites loaded exactly
// from 6 raster phases with no less than 112 and 96 us on PAL, 108 and 94 us on NTSC.)
constexpr uint16_t kFirstBitSetupUs = seenUs(35);  // 142 us
constexpr uint16_t kHalfBitUs = seenUs(15);        // 117 us
static_assert(kFirstBitSetupUs == 142 && kHalfBitUs == 117);

}  // namespace

ProtocolTiming ProtocolTiming::sprites() {
    ProtocolTiming t;
    t.firstBitSetupUs = kFirstBitSetupUs;
    t.halfBitUs = kHalfBitUs;
    return t;
}

bool ProtocolTiming::named(const std::string& name, ProtocolTiming& timing) {
    if (name == "default") timing = ProtocolTiming();
    else if (name == "sprites") timing = sprites();
    else return false;
    return true;
}

bool ProtocolTiming::survivesSprites() const {
    return firstBitSetupUs >= kFirstBitSetupUs && halfBitUs >= kHalfBitUs;
}
