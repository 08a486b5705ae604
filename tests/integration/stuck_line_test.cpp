// A bus line held far longer than any command (another device, a C64 switched off, a loose
// cable): the drive keeps its idle turns, so that the user interface and every quit path
// work, tells the user once, and answers the C64 as before once the line is let go.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus_support.h"
#include "fs/drive.h"
#include "gui/headless_ui.h"
#include "image_support.h"
#include "platform/keyboard.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;

constexpr Nanoseconds kHold = 10_s;

// The user interface as a window would serve it: every turn is timed in bus time, and the
// user quits (Alt-X) at a chosen moment.
class WatchedUser : public UserInterface, public Keyboard {
public:
    WatchedUser(Drive* drive, const VirtualClock& clock) : UserInterface(drive), _clock(clock) {}

    int poll() override {
        const Nanoseconds now = _clock.now();
        if (polls > 0 && now - lastPoll > longestGap && now >= gapsFrom) longestGap = now - lastPoll;
        ++polls;
        lastPoll = now;
        return now >= quitAt ? 0 : 1;
    }
    bool escDown() override { return _clock.now() >= quitAt; }
    void notify(const std::string& message) override {
        notices.push_back(message);
        UserInterface::notify(message);
    }
    // The turns from `from` on, until the user quits at `quitAt`.
    void watch(Nanoseconds from, Nanoseconds quit) {
        polls = 0;
        longestGap = 0_ns;
        gapsFrom = from;
        quitAt = quit;
    }

    int polls = 0;
    Nanoseconds lastPoll, longestGap, gapsFrom, quitAt;
    std::vector<std::string> notices;

private:
    const VirtualClock& _clock;
};

// Raises a signal at a moment of bus time, as a user's kill would.
class SignalAt : public SimDevice {
public:
    SignalAt(SimBus& bus, Nanoseconds at, int signal) : _bus(bus), _at(at), _signal(signal) { _bus.attach(this); }
    ~SignalAt() override { _bus.detach(this); }
    Nanoseconds nextEventTime() const override { return _done ? Nanoseconds::never() : _at; }
    void step(Nanoseconds) override {
        _done = true;
        std::raise(_signal);
    }

private:
    SimBus& _bus;
    Nanoseconds _at;
    int _signal;
    bool _done = false;
};

struct LineCase {
    const char* name;
    Line line;
    bool told;  // CLOCK is held by a C64 from its reset on, and so is never told
};

class StuckLine : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override {
        writeFile(rig.dir / "prog", content);
        ASSERT_EQ(runTool({"cc1541", "-q", "-n", "stuck", "-f", "game", "-w", rig.dir / "prog", rig.dir / "disk.d64"}),
                  0);
        rig.enter("C:");
        rig.enter("DISK.D64");
    }

    size_t count(const std::vector<std::string>& notices, const std::string& text) {
        size_t n = 0;
        for (const std::string& notice : notices) n += notice == text;
        return n;
    }

    const std::string content = testBytes(1500, 5);
    BusRig rig;
};

TEST_P(StuckLine, TheDriveKeepsItsIdleTurnsAndAnswersOnceTheLineIsLetGo) {
    const LineCase& c = GetParam();
    const Nanoseconds start = rig.now();
    LinePulseDevice stuck(rig.bus(), {{start + 1_ms, c.line, kHold}});
    WatchedUser user(&rig.drive(), *rig.virtualClock);
    rig.program.buildProtocol(user, user, rig.statusRow);
    Protocol& protocol = *rig.program.protocol;

    // Alt-X in the middle of the hold ends the loop at its next turn; before it, the turns
    // come as often as when the bus is quiet (an ATN is first taken for a command, whose
    // waits last some seconds).
    user.watch(start + 3_s, start + 6_s);
    protocol.run();
    EXPECT_GE(rig.now(), start + 6_s);
    EXPECT_LT(rig.now(), start + 6_s + 1_ms) << c.name << ": the quit came late";
    EXPECT_LT(user.longestGap, 1_ms) << c.name;
    EXPECT_GT(user.polls, 3 * static_cast<int>(1_s / 1_ms)) << c.name;
    const std::string held =
        std::string(c.name) + " has been held for 2 s: is the C64 switched off, or the cable loose?";
    EXPECT_EQ(count(user.notices, held), c.told ? 1u : 0u) << c.name;

    // Run on past the release: told once that the line is let go, not again that it is held.
    user.watch(start + kHold, start + kHold + 1_s);
    protocol.run();
    EXPECT_LT(user.longestGap, 1_ms) << c.name;
    EXPECT_EQ(count(user.notices, held), c.told ? 1u : 0u) << c.name;
    EXPECT_EQ(count(user.notices, std::string(c.name) + " is let go again: the drive answers the C64 as before"),
              c.told ? 1u : 0u)
        << c.name;

    // The next LOAD is exact.
    rig.session = rig.program.c64Session(rig.statusRow);
    const C64Device::Report& r = rig.session->load("GAME");
    EXPECT_EQ(r.outcome, Outcome::kOk) << c.name << ": " << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), content) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, StuckLine,
                         ::testing::Values(LineCase{"ATN", Line::Atn, true}, LineCase{"CLOCK", Line::Clock, false},
                                           LineCase{"DATA", Line::Data, true}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The headless drive's own user interface with a real signal, in a child process (a quit
// signal, once noted, stays noted for the process): it ends within a turn of the signal,
// long before ATN is let go.
void quitBySignalWhileAtnHeld(BusRig& rig, int signal) {
    const Nanoseconds start = rig.now();
    const Nanoseconds signalAt = start + 4_s;
    LinePulseDevice stuck(rig.bus(), {{start + 1_ms, Line::Atn, kHold}});
    SignalAt kill(rig.bus(), signalAt, signal);
    HeadlessUserInterface user(nullptr);
    rig.program.buildProtocol(user, user, rig.statusRow);
    rig.program.protocol->run();
    const Nanoseconds took = rig.now() - signalAt;
    std::fprintf(stderr, "ended %llu us after the signal\n", static_cast<unsigned long long>(took / 1_us));
    std::_Exit(QuitSignals::received() == signal && rig.now() >= signalAt && took < 1_ms ? 0 : 1);
}

TEST(StuckLineQuit, EveryQuitSignalEndsTheDriveWhileAtnIsHeld) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        BusRig rig;
        EXPECT_EXIT(quitBySignalWhileAtnHeld(rig, signal), ::testing::ExitedWithCode(0), "ended [0-9]+ us after")
            << strsignal(signal);
    }
}

}  // namespace
