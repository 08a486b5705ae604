#include "protocol/protocol_timing.h"

#include "link/bus_timing.h"

namespace {

// A phase the C64 sees with a look every `loopCycles` cycles of its own, DMA between and
// 20 % over: in microseconds of the slower (PAL) clock, rounded up. It outlasts the NTSC
// C64's worst gap by 24 %.
constexpr uint16_t seenUs(uint64_t loopCycles) {
    return static_cast<uint16_t>(((loopCycles + kDmaStallCycles) * 12 * 1'000'000 + kPalHz * 10 - 1) / (kPalHz * 10));
}

// ACPTR looks for CLOCK held before bit 0 in its 35-cycle end-of-data timer loop, and for
// the edges of the bits in a 15-cycle loop. (The virtual C64 with 8 sprites loaded exactly
// from 6 raster phases with no less than 112 and 96 us on PAL, 108 and 94 us on NTSC.)
constexpr uint16_t kFirstBitSetupUs = seenUs(35);  // 142 us
constexpr uint16_t kHalfBitUs = seenUs(15);        // 117 us
static_assert(kFirstBitSetupUs == 142 && kHalfBitUs == 117);
// The listener's end-of-data answer and the hold of its acknowledgement, which the C64 looks
// for in loops of 27 and 35 cycles with two reads 4 cycles apart; the answer as long as a
// device's must be; the hold over before the C64's frame timer could run out.
static_assert(ProtocolTiming().eoiAckUs >= seenUs(27 + 4) && ProtocolTiming().eoiAckUs * 1000ull >= kTeiDeviceMinNs);
static_assert(ProtocolTiming().ackHoldUs >= seenUs(35 + 4) && ProtocolTiming().ackHoldUs * 1000ull < kFrameAckNs);
// Without sprites a badline alone stretches those loops of 35 and 15 cycles.
static_assert(ProtocolTiming().firstBitSetupUs * 1000ull > util_palNs(35 + kBadlineStallCycles));
static_assert(ProtocolTiming().halfBitUs * 1000ull > util_palNs(15 + kBadlineStallCycles));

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
