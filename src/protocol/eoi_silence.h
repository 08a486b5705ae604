#pragma once

#include "misc/time_count.h"

// The drive as listener, after the talker kept CLOCK released for the end-of-data silence:
// what the longest gap between the drive's looks in it leaves possible.
enum class Silence {
    // The looks saw the silence whole: the talker signals end-of-data.
    kEndOfData,
    // A byte begun in the gap would still be on the wire: looks that find CLOCK released for
    // longer than a bit-valid phase must prove the talker silent.
    kUnproven,
    // A whole byte may have gone by unseen: the talker may have given up on it.
    kAfterGap,
};

Silence judgeSilence(Nanoseconds blindFor);
