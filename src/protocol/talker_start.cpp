#include "protocol/talker_start.h"

#include <algorithm>

#include "link/bus_timing.h"

TalkerStart planTalkerStart(const Look& readyForData, Nanoseconds offeredAt, Nanoseconds now, bool eoi) {
    const Nanoseconds edge = readyForData.changedAfter();
    const Nanoseconds gap = std::max(readyForData.blindFor, readyForData.openFor);
    Nanoseconds deadline = edge + Nanoseconds(kStartBeforeGiveUpNs);
    // After a gap in the looks long enough to hide the ready-for-data and an answer after
    // it, the release seen may be the end of that answer.
    const bool maybeAnswer = gap >= Nanoseconds(kAnswerHiddenNs);
    if (maybeAnswer)
        deadline = std::min(deadline, std::max(edge, offeredAt + Nanoseconds(kAnswerEndNs)) +
                                          Nanoseconds(kStartAfterAnswerNs));
    TalkerStart start;
    start.sync = eoi || now >= deadline;
    start.suspect = !start.sync && (maybeAnswer || now - edge >= Nanoseconds(kStartInTimeNs));
    start.late = std::max(gap, now - edge);
    return start;
}

bool startsAfterAnswerInTime(const Look& answerEnd, Nanoseconds now) {
    return now - answerEnd.changedAfter() < Nanoseconds(kStartAfterAnswerNs);
}
