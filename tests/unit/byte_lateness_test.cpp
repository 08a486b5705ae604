// The byte layer's judgements of its own lateness, one line per case of looks and times: the
// talking drive's start of a byte, the listening drive's check of the talker's phases, and
// what a silence of the talker leaves possible. Every window is the timing table's.

#include <gtest/gtest.h>

#include <algorithm>

#include "link/bus_timing.h"
#include "protocol/eoi_silence.h"
#include "protocol/talker_phases.h"
#include "protocol/talker_start.h"

namespace {

using namespace time_literals;

constexpr Nanoseconds kInTime(kStartInTimeNs), kBeforeGiveUp(kStartBeforeGiveUpNs);
constexpr Nanoseconds kAfterAnswer(kStartAfterAnswerNs), kHidden(kAnswerHiddenNs), kAnswerEnd(kAnswerEndNs);
constexpr Nanoseconds kSetUp(kBitSetupMinNs), kValid(kBitValidMinNs), kWholeByte(kWholeByteMinNs);
constexpr Nanoseconds kFrameAck(kFrameAckNs);

// A wait met at `seenAt`, the change left open for `openFor` before it, with its longest
// blind gap.
constexpr Look met(Nanoseconds seenAt, Nanoseconds openFor, Nanoseconds blindFor) {
    return Look{true, Lines(), seenAt, openFor, blindFor};
}

struct StartCase {
    const char* what;
    Look ready;  // the wait that saw the listener let go of DATA
    Nanoseconds offeredAt, now;
    bool eoi;
    bool sync, suspect;
    Nanoseconds late;
};

TEST(TalkerStart, SyncSuspectAndLatenessFollowFromTheReadyForDataAndTheClock) {
    // The release came at 100 us after the offer at 0 in every case with close looks.
    const Look close = met(105_us, 5_us, 5_us);
    const Nanoseconds edge = 100_us;
    // A gap that may have hidden the ready-for-data and an answer: the release seen at 400 us
    // may be the answer's end, after which the listener's second period runs.
    const Look hiding = met(400_us, 10_us, kHidden);
    const Nanoseconds answerDeadline = std::max(390_us, kAnswerEnd) + kAfterAnswer;
    const StartCase cases[] = {
        {"at once", close, 0_us, 110_us, false, false, false, 10_us},
        {"at once, end-of-data asked for", close, 0_us, 110_us, true, true, false, 10_us},
        {"just in time", close, 0_us, edge + kInTime - 1_ns, false, false, false, kInTime - 1_ns},
        {"late enough to be taken for the last", close, 0_us, edge + kInTime, false, false, true, kInTime},
        {"just before the listener gives up", close, 0_us, edge + kBeforeGiveUp - 1_ns, false, false, true,
         kBeforeGiveUp - 1_ns},
        {"after it gave up: waits for its answer", close, 0_us, edge + kBeforeGiveUp, false, true, false,
         kBeforeGiveUp},
        {"a blind gap that may hide an answer", hiding, 0_us, 420_us, false, false, true, kHidden},
        {"a blind gap one short of hiding one", met(400_us, 10_us, kHidden - 1_ns), 0_us, 420_us, false, false,
         false, kHidden - 1_ns},
        {"an open window that may hide one", met(400_us, kHidden, 5_us), 0_us, 420_us, false, false, true,
         kHidden + 20_us},
        {"hidden answer, before its second period ends", hiding, 0_us, answerDeadline - 1_ns, false, false, true,
         kHidden},
        {"hidden answer, after its second period", hiding, 0_us, answerDeadline, false, true, false, kHidden},
        // An answer cannot end before its soonest after the offer: the later offer moves the deadline.
        {"hidden answer after a later offer", hiding, 200_us, 200_us + kAnswerEnd + kAfterAnswer - 1_ns, false, false,
         true, std::max(kHidden, 200_us + kAnswerEnd + kAfterAnswer - 1_ns - 390_us)},
    };
    for (const StartCase& c : cases) {
        const TalkerStart start = planTalkerStart(c.ready, c.offeredAt, c.now, c.eoi);
        EXPECT_EQ(start.sync, c.sync) << c.what;
        EXPECT_EQ(start.suspect, c.suspect) << c.what;
        EXPECT_EQ(start.late.count(), c.late.count()) << c.what;
    }
}

TEST(TalkerStart, AByteAfterAnAnswerMustBeginWithinTheListenersSecondPeriod) {
    const Look answerEnd = met(1000_us, 10_us, 0_us);  // the answer ended at 990 us at the soonest
    const struct {
        Nanoseconds now;
        bool inTime;
    } cases[] = {{990_us, true}, {990_us + kAfterAnswer - 1_ns, true}, {990_us + kAfterAnswer, false}, {5_ms, false}};
    for (const auto& c : cases) EXPECT_EQ(startsAfterAnswerInTime(answerEnd, c.now), c.inTime) << c.now.count();
}

struct PhaseCase {
    const char* what;
    PhaseCheck before;
    Look edge;
    TalkerPhase begun;
    Nanoseconds late;  // lastEdge is the edge's soonest, quietUntil a phase of the kind begun after it
};

TEST(TalkerPhases, AGapLongEnoughToHideAPhaseMakesTheListenerLate) {
    const PhaseCheck fresh{};
    const PhaseCheck lateBy40{1_ms, 40_us, 1_ms};
    const PhaseCase cases[] = {
        {"set-up seen at once", fresh, met(2_ms, 3_us, 10_us), TalkerPhase::kSetUp, 0_us},
        {"set-up: blind for a whole set-up", fresh, met(2_ms, 3_us, kSetUp), TalkerPhase::kSetUp, 0_us},
        {"set-up: blind for longer", fresh, met(2_ms, 3_us, kSetUp + 1_ns), TalkerPhase::kSetUp, kSetUp + 1_ns},
        {"set-up: open for a bit and a set-up", fresh, met(2_ms, kValid + kSetUp, 0_us), TalkerPhase::kSetUp, 0_us},
        {"set-up: open for longer", fresh, met(2_ms, kValid + kSetUp + 1_ns, 0_us), TalkerPhase::kSetUp,
         kValid + kSetUp + 1_ns},
        {"bit valid: blind for a whole bit", fresh, met(2_ms, 3_us, kValid), TalkerPhase::kValid, 0_us},
        {"bit valid: blind for longer", fresh, met(2_ms, 3_us, kValid + 1_ns), TalkerPhase::kValid, kValid + 1_ns},
        {"bit valid: open for longer than both", fresh, met(2_ms, kValid + kSetUp + 1_ns, 0_us), TalkerPhase::kValid,
         kValid + kSetUp + 1_ns},
        {"the longer gap counts", fresh, met(2_ms, 200_us, 100_us), TalkerPhase::kSetUp, 200_us},
        {"late stays late", lateBy40, met(2_ms, 3_us, 3_us), TalkerPhase::kValid, 40_us},
        {"and grows to a longer gap", lateBy40, met(2_ms, 3_us, 50_us), TalkerPhase::kValid, 50_us},
        {"but not to a shorter one", lateBy40, met(2_ms, 3_us, 30_us), TalkerPhase::kValid, 40_us},
    };
    for (const PhaseCase& c : cases) {
        const PhaseCheck check = checkListener(c.before, c.edge, c.begun);
        EXPECT_EQ(check.late.count(), c.late.count()) << c.what;
        EXPECT_EQ(check.lastEdge, c.edge.changedAfter()) << c.what;
        EXPECT_EQ(check.quietUntil, check.lastEdge + (c.begun == TalkerPhase::kSetUp ? kSetUp : kValid)) << c.what;
    }
}

TEST(TalkerPhases, TheByteIsRefusedForAMissedPhaseOrALateAcknowledgement) {
    const struct {
        const char* what;
        PhaseCheck check;
        Nanoseconds ackAt, missed;
    } cases[] = {
        {"every phase seen, acknowledged at once", {1_ms, 0_us, 0_us}, 1_ms + 5_us, 0_us},
        {"acknowledged at the latest", {1_ms, 0_us, 0_us}, 1_ms + kFrameAck, 0_us},
        {"acknowledged too late", {1_ms, 0_us, 0_us}, 1_ms + kFrameAck + 1_ns, kFrameAck + 1_ns},
        {"a phase missed", {1_ms, 70_us, 0_us}, 1_ms + 5_us, 70_us},
        {"a phase missed tells the gap, not the acknowledgement", {1_ms, 70_us, 0_us}, 3_ms, 70_us},
    };
    for (const auto& c : cases) EXPECT_EQ(missedFor(c.check, c.ackAt).count(), c.missed.count()) << c.what;
}

TEST(EoiSilence, TheLongestGapInTheSilenceSaysWhatMayHaveGoneByUnseen) {
    const struct {
        Nanoseconds blindFor;
        Silence silence;
    } cases[] = {
        {0_us, Silence::kEndOfData},           {kSetUp - 1_ns, Silence::kEndOfData},
        {kSetUp, Silence::kUnproven},          {kWholeByte - 1_ns, Silence::kUnproven},
        {kWholeByte, Silence::kAfterGap},      {1_s, Silence::kAfterGap},
    };
    for (const auto& c : cases) EXPECT_EQ(judgeSilence(c.blindFor), c.silence) << c.blindFor.count();
}

}  // namespace
