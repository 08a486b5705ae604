#pragma once

#include "link/line_look.h"
#include "misc/time_count.h"

// The drive as listener: its check that it saw every phase of the talker's bits. Each edge
// came after the look before the one that saw it, and no earlier than the talker's least
// time after the edge before; a gap between two looks as long as a phase may have hidden one.
enum class TalkerPhase {
    kSetUp,  // CLOCK asserted: a bit (or the wait for the first) has ended
    kValid,  // CLOCK released: the set-up has ended, the bit is valid
};

struct PhaseCheck {
    // The soonest the last edge can have come.
    Nanoseconds lastEdge;
    // The longest the drive may have missed a phase for; 0 while it saw every one.
    Nanoseconds late;
    // The next edge comes no sooner: the quiet-until of the watch the next wait goes on.
    Nanoseconds quietUntil;
};

// The check after `edge`, a wait that saw the phase `begun` begin.
PhaseCheck checkListener(const PhaseCheck& before, const Look& edge, TalkerPhase begun);

// For the acknowledgement of the byte at `ackAt`: 0 when the byte may be taken, else how long
// the drive was away (a phase it may have missed, or the lateness of the acknowledgement
// after the byte's last edge, past which the talker no longer waits for it).
Nanoseconds missedFor(const PhaseCheck& check, Nanoseconds ackAt);
