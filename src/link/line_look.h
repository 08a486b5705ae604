#pragma once

#include "link/bus_lines.h"
#include "misc/time_count.h"

// What a wait on the bus lines saw, for finding out afterwards whether the drive was too late
// to see what the other side did. Every line read of a wait is a look, known to lie between
// the two clock readings (on the cable's clock) around it, so that a stall between a read and
// its time stamp can only widen what is left open.
struct Look {
    // The lines were as wanted before the limit passed.
    bool met = false;
    // Every line the read that met the wait found asserted.
    Lines lines;
    // The latest time of that read.
    Nanoseconds seenAt;
    // How long before seenAt the change may have come: it came after the look before, or
    // after the watch's quiet-until when that is later.
    Nanoseconds openFor;
    // The longest time, counted from the watch's quiet-until on, between two looks of the
    // wait that found the lines not as wanted.
    Nanoseconds blindFor;

    // The soonest the change that met the wait can have come.
    constexpr Nanoseconds changedAfter() const { return seenAt - openFor; }
};

// A stretch of looks over several waits, held by the caller and passed to each: the looks
// before it do not count.
struct Watch {
    // The last read was made no sooner than this.
    Nanoseconds lookedFrom;
    // The caller's word that nothing can change sooner.
    Nanoseconds quietUntil;
};
