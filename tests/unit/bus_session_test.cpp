// The drive's bus session: which turn the main loop takes for the lines it reads in each
// state, the state that leaves, and what the user is told of a line held for long.

#include "protocol/bus_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/time_count.h"

using namespace time_literals;

namespace {

using State = BusSession::State;
using Turn = BusSession::Turn;

constexpr Lines kNone, kAtn = Line::Atn, kClock = Line::Clock, kData = Line::Data;
constexpr Lines kAtnData = Line::Atn | Line::Data, kAll = Lines::all(), kClockData = Line::Clock | Line::Data;

// A session brought into `state` by the events that lead there; a held ATN from `before`.
BusSession sessionIn(State state, State before = State::kAddressed) {
    BusSession s;
    const auto reach = [&s](State to) {
        if (to == State::kIdle) return;
        s.addressed(true);
        if (to == State::kTalkerMayGoOn) s.byteAwaited();
        if (to == State::kRescued) s.rescued();
    };
    if (state == State::kAtnHeld) {
        reach(before);
        s.leaveWhileAtnHeld();
    } else {
        reach(state);
    }
    return s;
}

struct StepCase {
    const char* what;
    State state;
    State before;  // for kAtnHeld: the state ATN was held in
    Lines lines;
    Turn turn;
    State after;
    bool released;
    bool busy;
};

const StepCase kStepCases[] = {
    {"idle and quiet", State::kIdle, State::kIdle, kNone, Turn::kIdle, State::kIdle, false, false},
    {"idle, ATN", State::kIdle, State::kIdle, kAtn, Turn::kCommand, State::kIdle, false, false},
    {"idle, another device's listener", State::kIdle, State::kIdle, kData, Turn::kIdle, State::kIdle, false, false},
    {"addressed and quiet", State::kAddressed, State::kIdle, kNone, Turn::kIdle, State::kAddressed, false, true},
    {"addressed, the C64 waits for a talker", State::kAddressed, State::kIdle, kData, Turn::kRescue,
     State::kAddressed, false, true},
    {"addressed, DATA with CLOCK is no turnaround", State::kAddressed, State::kIdle, kClockData, Turn::kIdle,
     State::kAddressed, false, true},
    {"a talker that may go on, quiet", State::kTalkerMayGoOn, State::kIdle, kNone, Turn::kIdle,
     State::kTalkerMayGoOn, false, false},
    {"a talker that may go on, ATN ends it", State::kTalkerMayGoOn, State::kIdle, kAtn, Turn::kCommand,
     State::kAddressed, false, true},
    {"a talker that may go on, the C64 waits for a talker", State::kTalkerMayGoOn, State::kIdle, kData,
     Turn::kRescue, State::kTalkerMayGoOn, false, false},
    {"rescued, the C64 still hung", State::kRescued, State::kIdle, kData, Turn::kIdle, State::kRescued, false, true},
    {"rescued, the C64 let go", State::kRescued, State::kIdle, kNone, Turn::kIdle, State::kAddressed, false, true},
    {"rescued, the next command", State::kRescued, State::kIdle, kAtnData, Turn::kCommand, State::kAddressed, false,
     true},
    {"ATN held on", State::kAtnHeld, State::kAddressed, kAtn, Turn::kIdle, State::kAtnHeld, false, false},
    {"ATN held with every line", State::kAtnHeld, State::kAddressed, kAll, Turn::kIdle, State::kAtnHeld, false,
     false},
    {"ATN let go, addressed before", State::kAtnHeld, State::kAddressed, kNone, Turn::kIdle, State::kAddressed, true,
     true},
    {"ATN let go, a talker before", State::kAtnHeld, State::kTalkerMayGoOn, kNone, Turn::kIdle,
     State::kTalkerMayGoOn, true, false},
    {"ATN let go, the C64 waits for a talker", State::kAtnHeld, State::kTalkerMayGoOn, kData, Turn::kRescue,
     State::kTalkerMayGoOn, true, false},
    {"ATN let go, idle before", State::kAtnHeld, State::kIdle, kNone, Turn::kIdle, State::kIdle, true, false},
};

TEST(BusSession, StepTakesTheTurnTheLinesAskForInEachState) {
    for (const StepCase& c : kStepCases) {
        BusSession s = sessionIn(c.state, c.before);
        ASSERT_EQ(s.state(), c.state) << c.what;
        const BusSession::Next next = s.step(c.lines);
        EXPECT_EQ(next.turn, c.turn) << c.what;
        EXPECT_EQ(next.atnReleased, c.released) << c.what;
        EXPECT_EQ(s.state(), c.after) << c.what;
        EXPECT_EQ(s.busy(), c.busy) << c.what;
    }
}

TEST(BusSession, CommandsMoveTheState) {
    BusSession s;
    s.byteAwaited();  // a first command byte: not addressed yet
    EXPECT_EQ(s.state(), State::kIdle);
    s.addressed(true);
    s.byteAwaited();
    EXPECT_EQ(s.state(), State::kTalkerMayGoOn);
    s.byteDone();
    EXPECT_EQ(s.state(), State::kAddressed);
    s.byteAwaited();
    s.addressed(false);  // LISTEN or TALK for another device
    EXPECT_EQ(s.state(), State::kIdle);
    s.leaveWhileAtnHeld();
    s.leaveWhileAtnHeld();  // told twice, it still comes back to where it was
    EXPECT_TRUE(s.atnHeld());
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(s.step(kNone).turn, Turn::kIdle);
    EXPECT_EQ(s.state(), State::kIdle);
}

constexpr Nanoseconds kTurn = 100_us;

// Idle turns of kTurn each, on a clock that counts its readings.
struct Turns {
    BusSession session;
    Nanoseconds now;
    int reads = 0;
    // What `span` of turns with `lines` told, in order.
    std::vector<std::string> hold(Lines lines, Nanoseconds span) {
        std::vector<std::string> told;
        for (const Nanoseconds end = now + span; now < end; now += kTurn)
            for (std::string& notice : session.watchHeld(lines, kTurn, [this] {
                     ++reads;
                     return now;
                 }))
                told.push_back(notice);
        return told;
    }
};

std::vector<std::string> heldNotice(const char* line) {
    return {std::string(line) + " has been held for 2 s: is the C64 switched off, or the cable loose?"};
}
std::vector<std::string> letGoNotice(const char* line) {
    return {std::string(line) + " is let go again: the drive answers the C64 as before"};
}

TEST(BusSession, ALineHeldLongIsToldOnceAndItsReleaseOnce) {
    Turns t;
    EXPECT_TRUE(t.hold(kNone, 5_s).empty());
    EXPECT_TRUE(t.hold(kAtn, 100_ms).empty());
    EXPECT_EQ(t.reads, 0) << "the clock is read only for a line held past the turns of a command";
    EXPECT_TRUE(t.hold(kAtn, 1900_ms).empty());  // up to a turn short of 2 s
    EXPECT_EQ(t.hold(kAtn, kTurn), heldNotice("ATN"));
    EXPECT_TRUE(t.hold(kAtn, 60_s).empty());
    EXPECT_EQ(t.hold(kNone, kTurn), letGoNotice("ATN"));
    EXPECT_TRUE(t.hold(kNone, 1_s).empty());

    // Holds that end before 2 s tell nothing, and each new one is timed afresh; CLOCK is
    // never told.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(t.hold(kClockData, 1500_ms).empty());
        EXPECT_TRUE(t.hold(kClock, 400_ms).empty());
    }
    EXPECT_TRUE(t.hold(kAtnData, 2_s).empty());
    EXPECT_EQ(t.hold(kAtnData, kTurn), (std::vector<std::string>{heldNotice("ATN")[0], heldNotice("DATA")[0]}));
    EXPECT_EQ(t.hold(kData, kTurn), letGoNotice("ATN"));
    EXPECT_TRUE(t.hold(kClockData, 10_s).empty());
    EXPECT_EQ(t.hold(kClock, 10_s), letGoNotice("DATA"));
}

TEST(BusSession, TheRescuedC64HoldingDataIsNotToldAgain) {
    Turns t;
    t.session.addressed(true);
    t.session.rescued();
    EXPECT_TRUE(t.hold(kData, 10_s).empty());
    EXPECT_EQ(t.reads, 0);
    t.session.step(kNone);  // the C64 let go
    EXPECT_TRUE(t.hold(kNone, kTurn).empty());
    EXPECT_EQ(t.hold(kData, 3_s), heldNotice("DATA"));
}

}  // namespace
