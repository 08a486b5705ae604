#pragma once

#include "link/line_look.h"
#include "misc/time_count.h"

// The drive as talker: whether a byte begins in time for the listening C64, which times its
// wait for the byte on its T_YE timer. When the timer runs out it answers end-of-data and
// takes the byte that follows for the last one; when it runs out again it gives up on the
// byte and asks for it anew, and a byte begun after that is read one bit off.
struct TalkerStart {
    // The byte waits for the listener's end-of-data answer and is then taken for the last:
    // asked for, or the listener's state is unknown.
    bool sync = true;
    // Begun late enough to be taken for the last, which the listener shows afterwards.
    bool suspect = false;
    // For the user: how long the drive was away.
    Nanoseconds late;
};

// The start of a byte the drive offered at `offeredAt` and now, at `now`, begins after
// `readyForData`, the wait that saw the listener let go of DATA; `eoi` asks for the
// end-of-data handshake.
TalkerStart planTalkerStart(const Look& readyForData, Nanoseconds offeredAt, Nanoseconds now, bool eoi);

// After `answerEnd`, the wait that saw the listener's end-of-data answer end: true when a
// byte begun at `now` falls in the listener's second timer period, false when it is too late
// for that period as well.
bool startsAfterAnswerInTime(const Look& answerEnd, Nanoseconds now);
