#include "protocol/eoi_silence.h"

#include "link/bus_timing.h"

Silence judgeSilence(Nanoseconds blindFor) {
    // Shorter than a set-up phase, a gap cannot have hidden a CLOCK pull.
    if (blindFor < Nanoseconds(kBitSetupMinNs)) return Silence::kEndOfData;
    if (blindFor < Nanoseconds(kWholeByteMinNs)) return Silence::kUnproven;
    return Silence::kAfterGap;
}
