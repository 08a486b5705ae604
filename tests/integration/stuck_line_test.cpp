// A bus line held far longer than any command (another device, a C64 switched off, a loose
// cable): the drive keeps its idle turns, so that the user interface and every quit path
// work, tells the user once, and answers the C64 as before once the line is let go.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus_support.h"
#include "bus_time.h"
#include "fs/drive.h"
#include "gui/headless_ui.h"
#include "image_support.h"
#include "platform/keyboard.h"

namespace {

using Outcome = C64Device::Outcome;

constexpr uint64_t kHoldNs = 10 * kS;

// The user interface as a window would serve it: every turn is timed in bus time, and the
// user quits (Alt-X) at a chosen moment.
class WatchedUser : public UserInterface, public Keyboard {
public:
    WatchedUser(Drive* drive, const VirtualClock& clock) : UserInterface(drive), _clock(clock) {}

    int poll() override {
        const uint64_t now = _clock.now();
        if (polls > 0 && now - lastPollNs > longestGapNs && now >= gapsFromNs) longestGapNs = now - lastPollNs;
        ++polls;
        lastPollNs = now;
        return now >= quitAtNs ? 0 : 1;
    }
    bool escDown() override { return _clock.now() >= quitAtNs; }
    void notify(const std::string& message) override {
        notices.push_back(message);
        UserInterface::notify(message);
    }
    // The turns from `from` on, until the user quits at `quitAt`.
    void watch(uint64_t from, uint64_t quitAt) {
        polls = 0;
        longestGapNs = 0;
        gapsFromNs = from;
        quitAtNs = quitAt;
    }

    int polls = 0;
    uint64_t lastPollNs = 0, longestGapNs = 0, gapsFromNs = 0, quitAtNs = 0;
    std::vector<std::string> notices;

private:
    const VirtualClock& _clock;
};

// Raises a signal at a moment of bus time, as a user's kill would.
class SignalAt : public SimDevice {
public:
    SignalAt(SimBus& bus, uint64_t atNs, int signal) : _bus(bus), _atNs(atNs), _signal(signal) { _bus.attach(this); }
    ~SignalAt() override { _bus.detach(this); }
    uint64_t nextEventTime() const override { return _done ? UINT64_MAX : _atNs; }
    void step(uint64_t) override {
        _done = true;
        std::raise(_signal);
    }

private:
    SimBus& _bus;
    uint64_t _atNs;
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
    const uint64_t start = rig.now();
    LinePulseDevice stuck(rig.bus(), {{start + kMs, c.line, kHoldNs}});
    WatchedUser user(&rig.drive(), *rig.virtualClock);
    rig.program.buildProtocol(user, user, rig.statusRow);
    Protocol& protocol = *rig.program.protocol;

    // Alt-X in the middle of the hold ends the loop at its next turn; before it, the turns
    // come as often as when the bus is quiet (an ATN is first taken for a command, whose
    // waits last some seconds).
    user.watch(start + 3 * kS, start + 6 * kS);
    protocol.run();
    EXPECT_GE(rig.now(), start + 6 * kS);
    EXPECT_LT(rig.now(), start + 6 * kS + kMs) << c.name << ": the quit came late";
    EXPECT_LT(user.longestGapNs, kMs) << c.name;
    EXPECT_GT(user.polls, 3 * static_cast<int>(kS / kMs)) << c.name;
    const std::string held =
        std::string(c.name) + " has been held for 2 s: is the C64 switched off, or the cable loose?";
    EXPECT_EQ(count(user.notices, held), c.told ? 1u : 0u) << c.name;

    // Run on past the release: told once that the line is let go, not again that it is held.
    user.watch(start + kHoldNs, start + kHoldNs + kS);
    protocol.run();
    EXPECT_LT(user.longestGapNs, kMs) << c.name;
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
    const uint64_t start = rig.now();
    const uint64_t signalAt = start + 4 * kS;
    LinePulseDevice stuck(rig.bus(), {{start + kMs, Line::Atn, kHoldNs}});
    SignalAt kill(rig.bus(), signalAt, signal);
    HeadlessUserInterface user(nullptr);
    rig.program.buildProtocol(user, user, rig.statusRow);
    rig.program.protocol->run();
    const uint64_t tookNs = rig.now() - signalAt;
    std::fprintf(stderr, "ended %llu us after the signal\n", static_cast<unsigned long long>(tookNs / kUs));
    std::_Exit(QuitSignals::received() == signal && rig.now() >= signalAt && tookNs < kMs ? 0 : 1);
}

TEST(StuckLineQuit, EveryQuitSignalEndsTheDriveWhileAtnIsHeld) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        BusRig rig;
        EXPECT_EXIT(quitBySignalWhileAtnHeld(rig, signal), ::testing::ExitedWithCode(0), "ended [0-9]+ us after")
            << strsignal(signal);
    }
}

}  // namespace
