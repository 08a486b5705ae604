#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/parallel_cable.h"
#include "memory_console.h"
#include "sim/bus_faults.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"
#include "time_print.h"

namespace {

using Kind = SimBoard::Kind;
using LoopBack = SimBoard::LoopBack;

using namespace time_literals;

constexpr Lines kAtn = Line::Atn, kClock = Line::Clock, kData = Line::Data;

// A cable whose calibration is undone: its waits and delays end at once.
class UncalibratedCable : public ParallelCable {
public:
    using ParallelCable::ParallelCable;
    void uncalibrate() { _mhz = 0; }
};

TEST(ParallelCable, DetectsTheSimulatedCableAndCalibratesInVirtualTime) {
    SimBus bus;
    VirtualClock clock(&bus);
    auto board = SimBoard::makeStandard(clock, bus);
    MemoryConsole console;
    ParallelCable cable(*board, clock, 0, kCableWiring, console.file());
    EXPECT_TRUE(cable.detected());
    EXPECT_EQ(console.text(),
              "cable detected at 378h.\n"
              "calibrating delay loop... done.\n"
              "processor seems to run at 1001MHz.\n");
    EXPECT_EQ(cable.controlPort(), 0x37a);
    EXPECT_EQ(cable.mhz(), 1001);
    // Four seconds of calibration plus the probing, none of it real.
    EXPECT_GE(clock.now(), 4_s);
    EXPECT_LT(clock.now(), 4_s + 10_ms);
    // Each line on its control bit of the wiring.
    const struct {
        Line line;
        uint8_t bit;
    } wires[] = {{Line::Atn, 0x01}, {Line::Clock, 0x02}, {Line::Data, 0x08}};
    for (const auto& w : wires) {
        cable.setLines(Lines::all(), w.line);
        EXPECT_EQ(board->in(0x37a) & kCableWiring.lineMask(), w.bit) << static_cast<int>(w.line);
    }
}

TEST(ParallelCable, LineImageDropsTheLinesAndInterruptEnableWithoutWriting) {
    SimBus bus;
    VirtualClock clock(&bus);
    auto board = SimBoard::makeStandard(clock, bus);
    board->out(0x37a, 0xff);
    MemoryConsole console;
    ParallelCable cable(*board, clock, 0x378, kCableWiring, console.file());
    EXPECT_EQ(console.text(), "calibrating delay loop... done.\nprocessor seems to run at 1001MHz.\n");
    EXPECT_EQ(cable.control(), 0xe4);
    EXPECT_EQ(bus.outputs(0), Line::Atn | Line::Clock | Line::Data) << "the register itself is left alone";
}

struct NoCableCase {
    const char* what;
    Kind kind;
    LoopBack loopBack;
};

TEST(ParallelCable, RefusesPortsThatAreNotStandardOrDoNotLoopBack) {
    const NoCableCase cases[] = {
        {"PS/2 port", Kind::kPS2, LoopBack::kWired},
        {"EPP port", Kind::kEPP, LoopBack::kWired},
        {"EPP port needing control 00h", Kind::kEPPControl0, LoopBack::kWired},
        {"ECP port", Kind::kECP, LoopBack::kWired},
        {"loop-back stuck at 0", Kind::kSPP, LoopBack::kStuckLow},
        {"loop-back stuck at 1", Kind::kSPP, LoopBack::kStuckHigh},
        {"no loop-back", Kind::kSPP, LoopBack::kAbsent},
    };
    for (const NoCableCase& c : cases) {
        SimBus bus;
        VirtualClock clock(&bus);
        SimBoard board(clock);
        board.addPort(0x378, c.kind);
        board.setBiosPort(1, 0x378);
        board.plugCable(0x378, bus, c.loopBack);
        MemoryConsole console;
        ParallelCable cable(board, clock, 0, kCableWiring, console.file());
        EXPECT_FALSE(cable.detected()) << c.what;
        std::string text = console.text();
        EXPECT_EQ(text.rfind("couldn't detect cable.\nchecking ports...\n\t3bch: N/A\n\t378h: ", 0), 0u)
            << c.what << ": " << text;
        EXPECT_EQ(text.find("calibrating"), std::string::npos) << c.what;
        EXPECT_GE(clock.now(), 5_s) << c.what << ": the pause runs on the clock";
        EXPECT_LT(clock.now(), 6_s) << c.what;
    }
}

TEST(ParallelCable, TakesTheFirstStandardPortWithTheLoopBack) {
    SimBus bus;
    VirtualClock clock(&bus);
    SimBoard board(clock);
    board.addPort(0x3bc, Kind::kSPP);
    board.addPort(0x378, Kind::kEPP);
    board.addPort(0x278, Kind::kSPP);
    board.plugCable(0x278, bus);
    MemoryConsole console;
    ParallelCable cable(board, clock, 0, kCableWiring, console.file());
    EXPECT_TRUE(cable.detected());
    EXPECT_EQ(console.text().rfind("cable detected at 278h.\n", 0), 0u);
    EXPECT_EQ(cable.controlPort(), 0x27a);
}

TEST(ParallelCable, FindsTheCableOnACardTheKernelListsOutsideTheClassicBases) {
    SimBus bus;
    VirtualClock clock(&bus);
    SimBoard board(clock);
    board.addPort(0x378, Kind::kSPP);
    board.addPort(0xd000, Kind::kSPP);
    board.addPort(0xe010, Kind::kSPP);
    board.setBiosPort(1, 0x378);
    board.setBiosPort(2, 0xe010);
    board.plugCable(0xe010, bus);
    MemoryConsole console;
    ParallelCable cable(board, clock, 0, kCableWiring, console.file());
    EXPECT_TRUE(cable.detected());
    EXPECT_EQ(console.text().rfind("cable detected at e010h.\n", 0), 0u) << console.text();
    EXPECT_EQ(cable.controlPort(), 0xe012);

    // A card the kernel does not list is never probed: its base could be anybody's registers.
    SimBoard unlisted(clock);
    unlisted.addPort(0xe010, Kind::kSPP);
    unlisted.plugCable(0xe010, bus);
    MemoryConsole none;
    ParallelCable absent(unlisted, clock, 0, kCableWiring, none.file());
    EXPECT_FALSE(absent.detected());
    EXPECT_EQ(none.text().find("e010h"), std::string::npos) << none.text();
}

// A cable on the standard board, calibrated, with the clock at a known time.
class CableLines : public ::testing::Test {
protected:
    CableLines() : clock(&bus), board(SimBoard::makeStandard(clock, bus)), console(), cable(make()) {}

    ParallelCable make() { return ParallelCable(*board, clock, 0x378, kCableWiring, console.file()); }

    SimBus bus;
    VirtualClock clock;
    std::unique_ptr<SimBoard> board;
    MemoryConsole console;
    ParallelCable cable;
};

TEST(ParallelCableWaits, WaitOnLinesThatMatchReturnsAtOnceEvenUncalibrated) {
    SimBus bus;
    VirtualClock clock(&bus);
    auto board = SimBoard::makeStandard(clock, bus);
    MemoryConsole console;
    UncalibratedCable cable(*board, clock, 0x378, kCableWiring, console.file());
    cable.uncalibrate();
    Nanoseconds start = clock.now();
    EXPECT_TRUE(cable.waitLines(kData, Lines()).met);
    Watch watch = cable.watch();
    EXPECT_TRUE(cable.waitLines(kClock | kData, Lines(), 1_ms, watch).met);
    EXPECT_LT(clock.now() - start, 5_us);
}

TEST_F(CableLines, WaitSeesAnotherDeviceAssertALine) {
    Nanoseconds start = clock.now();
    LinePulseDevice c64(bus, {{start + 300_us, Line::Atn, Nanoseconds::never()}});  // from then on
    EXPECT_EQ(cable.getLines(kAtn), Lines());
    const Look look = cable.waitLines(kAtn, kAtn);
    EXPECT_TRUE(look.met);
    EXPECT_EQ(look.lines, kAtn);
    Nanoseconds waited = clock.now() - start;
    EXPECT_GE(waited, 300_us);
    EXPECT_LT(waited, 303_us);
    EXPECT_EQ(cable.getLines(kAtn | kClock | kData), kAtn);
}

TEST_F(CableLines, WaitForAnyLineSeesTheFirstOfThem) {
    Nanoseconds start = clock.now();
    LinePulseDevice c64(bus, {{start + 200_us, Line::Atn, Nanoseconds::never()}});
    Watch watch = cable.watch();
    EXPECT_FALSE(cable.waitAnyLine(kClock | kData, Cable::kWaitLimit, watch).met);  // a second of neither
    const Look look = cable.waitAnyLine(kAtn | kData, Cable::kWaitLimit, watch);
    EXPECT_TRUE(look.met);
    EXPECT_EQ(look.lines & (kAtn | kData), kAtn);
}

TEST(ParallelCableLooks, AStallBetweenAReadAndItsTimeStampIsLeftOpen) {
    // The drive reads DATA held, is stopped before it reads the clock, and then finds DATA
    // released: the release may have come any time after that read, and the wait must say so
    // rather than date it to the last moment.
    SimBus bus;
    VirtualClock virtualClock(&bus);
    StallingClock clock(virtualClock);
    auto board = SimBoard::makeStandard(virtualClock, bus);
    MemoryConsole console;
    ParallelCable cable(*board, clock, 0x378, kCableWiring, console.file());
    const Nanoseconds start = virtualClock.now();
    LinePulseDevice c64(bus, {{start, Line::Data, 50_us}});
    clock.stallWhen([&] { return virtualClock.now() >= start + 40_us; }, 300_us);
    Watch watch = cable.watch();
    const Look look = cable.waitLines(kData, Lines(), Cable::kWaitLimit, watch);
    EXPECT_TRUE(look.met);
    EXPECT_EQ(clock.stallsDone(), 1);
    // In the cable's nanoseconds, which run at the calibrated 1001 ticks per microsecond.
    EXPECT_GE(look.openFor, 299_us);
    EXPECT_LE(look.changedAfter(), cable.nowNs() - 299_us);
}

TEST_F(CableLines, AWatchBoundsWhatAWaitLeavesOpen) {
    // DATA is released all along; the wait, 100 us into its watch, meets it at its first read
    // (each clock read costs virtual time: a few microseconds of slack).
    // The change may have come any time since the watch's last read, unless the caller knows
    // nothing changed until later.
    const struct {
        const char* what;
        Nanoseconds quietFor;  // after the watch begins
        Nanoseconds leastOpen, mostOpen;
    } cases[] = {
        {"since the watch began", 0_us, 100_us, 105_us},
        {"since its quiet-until", 90_us, 10_us, 15_us},
        {"none with quiet-until still to come", 200_us, 0_us, 0_us},
    };
    for (const auto& c : cases) {
        Watch watch = cable.watch();
        watch.quietUntil = watch.lookedFrom + c.quietFor;
        cable.delay(100_us);
        const Look look = cable.waitLines(kData, Lines(), Cable::kWaitLimit, watch);
        EXPECT_TRUE(look.met) << c.what;
        EXPECT_GE(look.openFor, c.leastOpen) << c.what;
        EXPECT_LE(look.openFor, c.mostOpen) << c.what;
        EXPECT_EQ(look.blindFor, Nanoseconds()) << c.what;
        EXPECT_GE(watch.lookedFrom, look.seenAt - 5_us) << c.what << ": the watch goes on from the wait's read";
    }
}

TEST_F(CableLines, WaitsTimeOutAfterTheirLimit) {
    const struct {
        const char* what;
        std::function<bool(Lines, Lines)> wait;
        uint64_t limitUs;
    } cases[] = {
        {"waitLines", [this](Lines m, Lines b) { return cable.waitLines(m, b).met; }, 1000000},
        {"waitLines 250 us",
         [this](Lines m, Lines b) {
             Watch watch = cable.watch();
             return cable.waitLines(m, b, 250_us, watch).met;
         },
         250},
    };
    for (const auto& c : cases) {
        Nanoseconds start = clock.now();
        EXPECT_FALSE(c.wait(kAtn, kAtn)) << c.what;
        uint64_t waited = (clock.now() - start).count();
        uint64_t limit = c.limitUs * static_cast<uint64_t>(cable.mhz());  // in ticks
        EXPECT_GE(waited, limit) << c.what;
        EXPECT_LT(waited, limit + (5_us).count()) << c.what;
        // A timed-out wait leaves nothing behind: the next one on matching lines returns at once.
        EXPECT_TRUE(c.wait(kAtn, Lines())) << c.what;
    }
}

TEST_F(CableLines, DelayWaitsTheMicroseconds) {
    for (uint16_t us : {0, 1, 70, 100, 200}) {
        Nanoseconds start = clock.now();
        cable.delay(1_us * us);
        uint64_t waited = (clock.now() - start).count();
        uint64_t limit = us * static_cast<uint64_t>(cable.mhz());
        EXPECT_GE(waited, limit) << us;
        // The start reading plus the one that passes the end.
        EXPECT_LE(waited, limit + (VirtualClock::kReadCost * 2).count()) << us;
    }
}

TEST_F(CableLines, SetLinesKeepsTheOtherControlBits) {
    board->out(0x37a, 0xe4);
    ParallelCable cable = make();  // takes the register's other bits as it finds them
    ASSERT_EQ(cable.control(), 0xe4);
    cable.setLines(kData, kData);
    EXPECT_EQ(board->in(0x37a), 0xec);
    EXPECT_EQ(bus.lines(), Line::Data);
    EXPECT_EQ(cable.getLines(kData), kData);
    cable.setLines(kData | kClock, kData | kClock);
    cable.setLines(kData, Lines());
    EXPECT_EQ(board->in(0x37a), 0xe6);
    EXPECT_EQ(bus.lines(), Line::Clock);
    cable.setLines(kClock, Lines());
    EXPECT_EQ(board->in(0x37a), 0xe4);
    EXPECT_EQ(bus.lines(), Lines());
}

}  // namespace
