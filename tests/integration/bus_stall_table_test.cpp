// The drive's process stopped at each phase of a LOAD, for stalls from harmless to long:
// whatever it missed, the C64 never freezes, and a load that is not exact says why, on the
// C64's screen or in the drive's own report. All in virtual time, so every cell comes out
// the same on every run.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bus_support.h"
#include "c64/load_verdict.h"
#include "fs/drive.h"
#include "image_support.h"
#include "phase_watch.h"
#include "sim/sim_bus.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;

enum class Class { kExact, kReported };

struct Cell {
    const char* phase;
    // True at the drive's clock read where the stall is to begin, after skip such reads.
    std::function<bool(const PhaseWatch&, const C64Device&)> when;
    int skip;
    Nanoseconds stall;
    Class expected;
};

// The ATN numbers of a LOAD: LISTEN+OPEN, UNLISTEN, TALK+DATA, UNTALK, LISTEN+CLOSE, UNLISTEN.
constexpr int kOpenAtn = 1, kTalkAtn = 3;

// The drive idles, and ATN `atnNumber` comes within the next few hundred microseconds: a
// stall now delays its answer.
auto beforeAtn(int atnNumber) {
    return [atnNumber](const PhaseWatch& w, const C64Device&) { return w.atns == atnNumber - 1 && !w.atn(); };
}
// The drive is ready for command byte `index` of an ATN and the C64 about to send it.
auto commandBits(int atnNumber, int index) {
    return [atnNumber, index](const PhaseWatch& w, const C64Device&) {
        return w.atns == atnNumber && w.atn() && w.dataTakes == index + 1 && !w.driveHolds(Line::Data);
    };
}
// The drive is ready for byte `index` of the name.
auto nameBits(int index) {
    return [index](const PhaseWatch& w, const C64Device&) {
        return w.atns == kOpenAtn && !w.atn() && w.dataTakes == index && !w.driveHolds(Line::Data) &&
               !w.driveHolds(Line::Clock);
    };
}
// The C64 has begun the bits of byte `index` of the name: it holds CLOCK for bit 0.
auto nameBitsBegun(int index) {
    return [index](const PhaseWatch& w, const C64Device&) {
        return w.atns == kOpenAtn && !w.atn() && w.dataTakes == index && !w.driveHolds(Line::Data) &&
               w.othersHold(Line::Clock);
    };
}
// The drive has offered data byte `index` and waits for the C64's ready-for-data.
auto offered(size_t index) {
    return [index](const PhaseWatch& w, const C64Device& c64) {
        return w.atns == kTalkAtn && !w.atn() && c64.report().bytes.size() == index && !w.driveHolds(Line::Clock) &&
               w.othersHold(Line::Data);
    };
}
// Data byte `index` is on the wire.
auto talkerBits(size_t index) {
    return [index](const PhaseWatch& w, const C64Device& c64) {
        return w.atns == kTalkAtn && !w.atn() && c64.report().bytes.size() == index && w.driveHolds(Line::Clock) &&
               !w.othersHold(Line::Data);
    };
}
// The C64 has turned round and waits for the drive to take CLOCK.
bool turnaround(const PhaseWatch& w, const C64Device&) {
    return w.atns == kTalkAtn && !w.atn() && w.othersHold(Line::Data) && !w.driveHolds(Line::Clock | Line::Data);
}

class StallTable : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(rig.dir / "game", content);
        rig.enter("C:");
    }

    BusRig rig;
    const std::string content = testBytes(600, 9);
};

TEST_F(StallTable, NoStallFreezesTheC64OrGoesUnreported) {
    const Class exact = Class::kExact, reported = Class::kReported;
    const Cell cells[] = {
        // Answering ATN from the idle turn: the C64 samples DATA once, about 1 ms after ATN.
        // The drive stopped in its idle sleep, where it lets DATA go, misses it; stopped
        // while it still holds DATA after UNLISTEN, it does not.
        {"answer to LISTEN", beforeAtn(kOpenAtn), 0, 300_us, exact},
        {"answer to LISTEN", beforeAtn(kOpenAtn), 0, 3_ms, reported},
        {"answer to TALK", beforeAtn(kTalkAtn), 0, 3_ms, exact},
        // Listening: the C64 holds each bit valid for about 26 us.
        {"LISTEN's bits", commandBits(kOpenAtn, 0), 40, 10_us, exact},
        {"LISTEN's bits", commandBits(kOpenAtn, 0), 40, 100_us, reported},
        {"OPEN's bits", commandBits(kOpenAtn, 1), 40, 100_us, reported},
        {"TALK's bits", commandBits(kTalkAtn, 0), 40, 100_us, reported},
        {"TALK's bits", commandBits(kTalkAtn, 0), 40, 3_ms, reported},
        {"DATA 0's bits (after TALK)", commandBits(kTalkAtn, 1), 40, 100_us, reported},
        {"DATA 0's bits (after TALK)", commandBits(kTalkAtn, 1), 300, 3_ms, reported},
        {"a name byte's bits", nameBits(1), 40, 10_us, exact},
        {"a name byte's bits", nameBits(1), 40, 100_us, reported},
        // Away for the whole byte: the C64 gives up on it and goes on to UNLISTEN, which the
        // drive must not take for the silence of end-of-data.
        {"a name byte, all of it", nameBits(1), 0, 3_ms, reported},
        {"the name's last byte (end-of-data)", nameBits(3), 100, 3_ms, exact},
        // The turnaround and the bits of a byte the drive sends: the C64 waits without limit.
        {"turnaround", turnaround, 0, 3_ms, exact},
        {"a data byte's bits", talkerBits(300), 20, 3_ms, exact},
        // Between the C64's ready-for-data and the first bit: late, the byte is the last.
        {"ready-for-data to bit 0", offered(300), 0, 100_us, exact},
        // Late, but within the timer of this C64 (its latch at FFh): the drive finds out
        // afterwards that the byte was not taken for the last.
        {"ready-for-data to bit 0", offered(300), 0, 350_us, exact},
        {"ready-for-data to bit 0", offered(300), 0, 700_us, reported},
        {"ready-for-data to bit 0", offered(300), 0, 3_ms, reported},
        {"ready-for-data to bit 0 of the second byte", offered(1), 0, 3_ms, reported},
    };
    for (const Cell& cell : cells) {
        const std::string name = std::string(cell.phase) + ", " + std::to_string(cell.stall / 1_us) + " us";
        PhaseWatch watch(rig.bus());
        const C64Device& c64 = rig.c64();
        const int stallsBefore = rig.clock->stallsDone();
        rig.clock->stallWhen([&] { return cell.when(watch, c64); }, cell.stall, cell.skip);
        LogCapture log;
        const size_t noticesBefore = rig.session->notices().size();
        const C64Device::Report& r = rig.session->load("GAME");
        EXPECT_EQ(rig.clock->stallsDone() - stallsBefore, 1) << name;
        rig.clock->clearStalls();
        ASSERT_NE(r.outcome, Outcome::kHang) << name << ": frozen in " << r.hangWhere << "\n" << rig.observer->transcript();
        const LoadVerdict v = judgeLoad(r, content, rig.session->notices().size() > noticesBefore);
        EXPECT_NE(v, LoadVerdict::kUnreported) << name << ": " << r.bytes.size() << " bytes";
        EXPECT_EQ(v == LoadVerdict::kExact ? Class::kExact : Class::kReported, cell.expected)
            << name << ": " << C64Device::message(r.outcome) << ", " << r.bytes.size() << " bytes\n" << log.text();
        // Whatever happened, the next load is exact.
        const C64Device::Report& again = rig.session->load("GAME");
        EXPECT_EQ(bytesOf(again.bytes), content) << name << ": the load after it";
    }
}

TEST(StallTimer, ALateByteIsCutShortOnlyWhereTheC64sTimerRanOut) {
    // The same late start against C64s whose end-of-data timers differ (the latch a tape
    // routine or a program may have left): the drive cannot know which it talks to, and
    // tells from the bus afterwards whether the byte was taken for the last.
    const struct {
        uint8_t latchLow;
        Nanoseconds stall;
        bool cut;
    } cases[] = {{0xff, 350_us, false}, {0x00, 350_us, true}, {0x00, 150_us, false}, {0xff, 1500_us, true}};
    for (const auto& c : cases) {
        const std::string name = "latch " + std::to_string(c.latchLow) + ", " + std::to_string(c.stall / 1_us) + " us";
        C64Device::Options options;
        options.timerLatchLow = c.latchLow;
        BusRig rig(options);
        const std::string content = testBytes(600, 9);
        writeFile(rig.dir / "game", content);
        rig.enter("C:");
        PhaseWatch watch(rig.bus());
        const C64Device& c64 = rig.c64();
        rig.clock->stallWhen([&] { return offered(300)(watch, c64); }, c.stall);
        LogCapture log;
        const C64Device::Report& r = rig.session->load("GAME");
        ASSERT_EQ(r.outcome, Outcome::kOk) << name << ": " << r.hangWhere;
        EXPECT_EQ(rig.clock->stallsDone(), 1) << name;
        EXPECT_EQ(r.bytes.size() < content.size(), c.cut) << name;
        EXPECT_EQ(log.text().find("LOAD of GAME cut short at byte ") != std::string::npos, c.cut) << name << "\n" << log.text();
        EXPECT_EQ(judgeLoad(r, content, !rig.session->notices().empty()),
                  c.cut ? LoadVerdict::kReported : LoadVerdict::kExact)
            << name;
    }
}

// The window's turn as it can be while keys are pressed: 3 ms of drawing, every turn once
// slow is set.
class SlowWindow : public C64Session {
public:
    explicit SlowWindow(BusRig& rig)
        : C64Session(rig.c64(), &rig.drive(), [&rig] { rig.program.protocol->run(); }), _clock(*rig.virtualClock) {}
    int poll() override {
        if (slow) _clock.advance(3_ms);
        return C64Session::poll();
    }
    bool slow = false;

private:
    VirtualClock& _clock;
};

TEST(SlowUserInterface, ATurnOfTheWindowNeverStandsBetweenAnAtnAndItsAnswer) {
    // Once the C64 has used this drive, every command of it begins while the drive draws:
    // it finds DATA held at its one look and waits until the drive looks. Loads and a change
    // of directory, whose work also runs in an idle turn, come through whole.
    BusRig rig;
    const std::string content = testBytes(300, 5);
    std::filesystem::create_directories(rig.dir / "sub");
    writeFile(rig.dir / "sub/game", content);
    rig.enter("C:");
    SlowWindow window(rig);
    rig.program.buildProtocol(window, window, rig.statusRow);
    EXPECT_EQ(window.perform(C64Device::statusProgram()).outcome, Outcome::kOk);
    window.slow = true;
    const C64Device::Report& cd = window.perform(C64Device::statusProgram("CD:SUB"));
    EXPECT_EQ(cd.outcome, Outcome::kOk) << C64Device::message(cd.outcome);
    EXPECT_EQ(std::string(cd.bytes.begin(), cd.bytes.end()), "00, OK,00,00\r");
    for (int i = 0; i < 3; ++i) {
        const C64Device::Report& r = window.load("GAME");
        EXPECT_EQ(r.outcome, Outcome::kOk) << i << ": " << C64Device::message(r.outcome);
        EXPECT_EQ(bytesOf(r.bytes), content) << i;
    }
}

TEST_F(StallTable, AMissedByteIsRefusedAndTheTurnaroundStillMade) {
    // What the C64 reports and the drive says for a byte it missed: a name byte (the C64's
    // OPEN goes on, and its TALK then finds nothing), the TALK itself (the drive cannot know
    // it was a TALK, sees the C64 wait for a talker, and takes CLOCK), and the secondary
    // address after TALK (the drive knows the TALK and turns the bus round). After a name
    // byte the drive may also be away for all the rest of the LOAD: its idle turns then
    // leave the bus alone for a C64 that may still be sending, which goes on to its TALK and
    // waits for a talker.
    struct Case {
        const char* what;
        std::function<bool(const PhaseWatch&, const C64Device&)> when;
        const char* said;
        Nanoseconds thenAway = 0_ns;
        int skip = 40;
    };
    const Case cases[] = {
        {"a name byte", nameBitsBegun(1), "Protocol::handleTALK(): the last OPEN did not arrive whole: nothing sent\n",
         0_ns, 0},
        {"a name byte, then the rest of the LOAD", nameBitsBegun(1),
         "Protocol::handleATN(): the C64 waits for a talker after a command the drive missed: nothing sent\n", 10_ms,
         0},
        {"TALK", commandBits(kTalkAtn, 0),
         "Protocol::handleATN(): the C64 waits for a talker after a byte the drive missed: nothing sent\n"},
        {"DATA 0 after TALK", commandBits(kTalkAtn, 1),
         "Protocol::handleATN(): TALK without a secondary address to send: nothing sent\n"},
    };
    for (const Case& c : cases) {
        PhaseWatch watch(rig.bus());
        const C64Device& c64 = rig.c64();
        const int stallsBefore = rig.clock->stallsDone();
        rig.clock->stallWhen([&] { return c.when(watch, c64); }, 100_us, c.skip);
        if (c.thenAway > 0_ns)
            rig.clock->stallWhen(
                [&] {
                    return rig.clock->stallsDone() == stallsBefore + 1 && !watch.atn() &&
                           !watch.driveHolds(Line::Data | Line::Clock);
                },
                c.thenAway);
        LogCapture log;
        const C64Device::Report& r = rig.session->load("GAME");
        rig.clock->clearStalls();
        EXPECT_EQ(r.outcome, Outcome::kFileNotFound) << c.what << ": " << r.hangWhere;
        EXPECT_NE(log.text().find("Protocol::receiveByte(): not looking for "), std::string::npos) << c.what << "\n" << log.text();
        EXPECT_NE(log.text().find("The PC missed a byte from the C64 (it looked away for "), std::string::npos) << c.what;
        EXPECT_NE(log.text().find(c.said), std::string::npos) << c.what << "\n" << log.text() << rig.observer->transcript();
        EXPECT_EQ(rig.drive().status().code(), DriveStatus::kReadError) << c.what;
        EXPECT_EQ(bytesOf(rig.session->load("GAME").bytes), content) << c.what << ": the load after it";
    }
}

}  // namespace
