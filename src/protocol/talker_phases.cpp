#include "protocol/talker_phases.h"

#include "link/bus_timing.h"

namespace {

// The least length of each phase.
Nanoseconds leastOf(TalkerPhase phase) {
    return Nanoseconds(phase == TalkerPhase::kSetUp ? kBitSetupMinNs : kBitValidMinNs);
}

// `late` stretched to a gap past its limit.
Nanoseconds lateAfter(Nanoseconds late, Nanoseconds gap, Nanoseconds limit) {
    return gap > limit && gap > late ? gap : late;
}

}  // namespace

PhaseCheck checkListener(const PhaseCheck& before, const Look& edge, TalkerPhase begun) {
    const Nanoseconds ended = leastOf(begun == TalkerPhase::kSetUp ? TalkerPhase::kValid : TalkerPhase::kSetUp);
    const Nanoseconds next = leastOf(begun);
    // A whole phase of the kind the wait wanted can hide in a gap after which the lines
    // looked unchanged; in the gap before the change was seen, the one seen may be the next
    // of its kind, with a whole phase of the other kind before it.
    PhaseCheck check;
    check.late = lateAfter(lateAfter(before.late, edge.blindFor, next), edge.openFor, ended + next);
    check.lastEdge = edge.changedAfter();
    check.quietUntil = check.lastEdge + next;
    return check;
}

Nanoseconds missedFor(const PhaseCheck& check, Nanoseconds ackAt) {
    if (check.late != Nanoseconds()) return check.late;
    const Nanoseconds ackLate = ackAt - check.lastEdge;
    return ackLate > Nanoseconds(kFrameAckNs) ? ackLate : Nanoseconds();
}
