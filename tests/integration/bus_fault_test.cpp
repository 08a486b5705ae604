// Faults on the bus: whatever happens to the C64, the lines or the drive's process, the drive
// never hangs, never crashes, loses no temporary file and serves the next command correctly.

#include <gtest/gtest.h>

#include "bus_support.h"
#include "fs/drive.h"
#include "image_support.h"
#include "link/parallel_cable.h"
#include "sim/listener_device.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;
using Step = C64Device::Step;

// A drive in a disk image, so that every load makes a temporary file; TMPDIR is the test's.
class BusFault : public ::testing::Test {
protected:
    BusFault() : _tmpOverride("TMPDIR", tmp.path().c_str()) {}

    void SetUp() override {
        writeFile(rig.dir / "prog", content);
        ASSERT_EQ(runTool({"cc1541", "-q", "-n", "faults", "-f", "game", "-w", rig.dir / "prog", rig.dir / "disk.d64"}), 0);
        rig.enter("C:");
        rig.enter("DISK.D64");
        const C64Device::Report& r = rig.session->load("$");
        ASSERT_EQ(r.outcome, Outcome::kOk);
        listing = r.bytes;
    }

    // After the fault: nothing left in TMPDIR, and the C64 (reset if it hung or vanished)
    // gets the listing and the file as before.
    void expectServedAgain(const char* fault) {
        EXPECT_EQ(countFiles(tmp.path(), "iecdrive"), 0) << fault << ": a temporary file is left";
        if (!rig.c64().busy()) rig.c64().reset();
        const C64Device::Report& dir = rig.session->load("$");
        EXPECT_EQ(dir.outcome, Outcome::kOk) << fault << ": " << dir.hangWhere;
        EXPECT_EQ(dir.bytes, listing) << fault;
        const C64Device::Report& game = rig.session->load("GAME");
        EXPECT_EQ(game.outcome, Outcome::kOk) << fault << ": " << game.hangWhere;
        EXPECT_EQ(bytesOf(game.bytes), content) << fault;
        EXPECT_EQ(countFiles(tmp.path(), "iecdrive"), 0) << fault;
    }

    TempDir tmp;
    const std::string content = testBytes(1500, 3);
    BusRig rig;
    std::vector<uint8_t> listing;

private:
    EnvOverride _tmpOverride;
};

class BusFaultStall : public BusFault, public ::testing::WithParamInterface<Nanoseconds> {};

TEST_P(BusFaultStall, DriveStallsAnywhereInALoad) {
    // Preempted at moments spread over the whole LOAD, for the stall given.
    Nanoseconds stall = GetParam();
    for (Nanoseconds at : {1_ms, 4_ms, 150_ms, 900_ms, 1900_ms}) {
        Nanoseconds start = rig.now();
        rig.clock->stallWhen([this, start, at]() { return rig.now() >= start + at; }, stall);
        rig.session->load("GAME");
        expectServedAgain(("stall of " + std::to_string(stall / 1_us) + " us at " + std::to_string(at / 1_us) + " us")
                              .c_str());
    }
}

// A moment, longer than the C64 waits, and longer than any of the drive's own waits.
INSTANTIATE_TEST_SUITE_P(Stalls, BusFaultStall, ::testing::Values(300_us, 3_ms, 1500_ms));

TEST_F(BusFault, DriveLateBetweenReadyForDataAndTheFirstBit) {
    // The drive stops right after the C64's ready-for-data, in the middle of the stream: the
    // C64 takes the late byte for the last one and LOAD ends without an error. The drive finds
    // out from the C64 ending the transfer, says so to the user and on the error channel, and
    // comes through.
    SimBus& bus = rig.bus();
    C64Device& c64 = rig.c64();
    rig.clock->stallWhen(
        [&]() {
            // The drive has just offered a byte and waits for the C64's ready-for-data.
            bool offered = !(bus.outputs(0) & Line::Clock) && (bus.lines() & Line::Data) && !(bus.lines() & Line::Atn);
            return offered && c64.report().bytes.size() >= 200;
        },
        700_us);
    LogCapture log;
    const C64Device::Report& r = rig.session->load("GAME");
    EXPECT_EQ(rig.clock->stallsDone(), 1);
    EXPECT_EQ(r.outcome, Outcome::kOk);
    EXPECT_LT(r.bytes.size(), content.size());
    const std::string said = "LOAD of GAME cut short at byte " + std::to_string(r.bytes.size()) + " of " +
                             std::to_string(content.size()) + ": the PC answered ";
    const size_t at = log.text().find(said);
    ASSERT_NE(at, std::string::npos) << log.text();
    const unsigned lateUs = static_cast<unsigned>(std::stoul(log.text().substr(at + said.size())));
    EXPECT_GE(lateUs, 690u);
    EXPECT_LE(lateUs, 800u);
    EXPECT_NE(log.text().find(" µs late — load it again\n", at), std::string::npos) << log.text();
    EXPECT_EQ(rig.drive().status().code(), DriveStatus::kReadError);
    expectServedAgain("late byte");
}

TEST_F(BusFault, DrawingWhereTheCableSaysTheBusWaitsLosesNothing) {
    // The window may draw mid-transfer only while the drive talks and holds CLOCK between
    // two bytes: the C64 waits there without a time-out. Long stalls at such points, from
    // before the first byte to before the last, cost time and nothing else.
    Cable& cable = *rig.program.cable;
    C64Device& c64 = rig.c64();
    for (size_t received : {size_t{0}, size_t{1}, size_t{700}, content.size() - 1}) {
        rig.clock->stallWhen(
            [&cable, &c64, received]() {
                return c64.busy() && c64.report().bytes.size() >= received && cable.betweenTalkerBytes();
            },
            200_ms);
    }
    const C64Device::Report& r = rig.session->load("GAME");
    EXPECT_EQ(rig.clock->stallsDone(), 4);
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.hangWhere;
    EXPECT_FALSE(r.spuriousEoi);
    EXPECT_EQ(bytesOf(r.bytes), content);
    EXPECT_GE(r.end - r.start, 200_ms * 4);
}

TEST_F(BusFault, C64VanishesMidByte) {
    for (Nanoseconds at : {500_us, 2100_us, 30_ms, 700_ms, 1700_ms}) {
        rig.c64().vanishAt(rig.now() + at);
        const C64Device::Report& r = rig.session->load("GAME");
        EXPECT_EQ(r.outcome, Outcome::kVanished) << at.count();
        expectServedAgain(("C64 gone at " + std::to_string(at / 1_us) + " us").c_str());
    }
}

TEST_F(BusFault, StopKeyAssertsAtnWhileTheDriveTalks) {
    for (long after : {0L, 1L, 700L}) {
        const C64Device::Report& r = rig.session->perform({{Step::kLoad, 8, 0, "GAME", after}});
        EXPECT_EQ(r.outcome, Outcome::kBreak) << after;
        EXPECT_EQ(r.message, "?BREAK  ERROR");
        expectServedAgain(("STOP after " + std::to_string(after) + " bytes").c_str());
    }
}

TEST_F(BusFault, ASecondDeviceOnTheBus) {
    SimListenerDevice printer(rig.bus(), 4);
    rig.statusRow.clear();
    const C64Device::Report& r =
        rig.session->perform({{Step::kOpen, 4, 7, ""}, {Step::kPrint, 4, 7, "HELLO PRINTER"}, {Step::kClose, 4, 7, ""}});
    EXPECT_EQ(r.outcome, Outcome::kOk) << rig.observer->transcript();
    EXPECT_EQ(r.st, 0);
    EXPECT_EQ(printer.received(), "HELLO PRINTER");
    EXPECT_EQ(rig.statusRow.written().substr(0, 8), "-> a$l-A");  // LISTEN 4 is not the drive's
    expectServedAgain("a printer beside the drive");
    EXPECT_EQ(printer.received(), "HELLO PRINTER");
}

TEST_F(BusFault, LineNoise) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Nanoseconds start = rig.now();
        LinePulseDevice noise(rig.bus(), LinePulseDevice::noise(seed, start, start + 2_s, 30,
                                                                Line::Clock | Line::Data | Line::Atn, 3_us));
        rig.session->load("GAME");
        rig.session->load("$");
        expectServedAgain(("noise, seed " + std::to_string(seed)).c_str());
    }
}

TEST_F(BusFault, AtnHeldForEverAfterACommandForAnotherDevice) {
    // Something holds ATN from the middle of a LISTEN 9 on: the drive stays off the bus
    // and its idle turns go on, so that the PC side stays usable.
    Nanoseconds start = rig.now();
    LinePulseDevice stuck(rig.bus(), {{start + 2500_us, Line::Atn, 6_s}});
    LogCapture log;
    const C64Device::Report& r = rig.session->command("I", 9);
    EXPECT_EQ(r.outcome, Outcome::kDeviceNotPresent);
    EXPECT_LT(rig.now() - start, 3_s);  // the loop gave its turn long before ATN let go
    EXPECT_NE(log.text().find("Protocol::handleATN(): ATN held, leaving the bus until it is released\n"),
              std::string::npos)
        << log.text();
    rig.virtualClock->advance(6_s);
    expectServedAgain("ATN held");
}

TEST_F(BusFault, ASecondFileBeforeAnIdleTurnIsNotLeaked) {
    // Two TALKs back to back, with no listener and no idle turn between them.
    Protocol& protocol = *rig.program.protocol;
    protocol.handleTALK(rig.drive(), 0, "GAME");
    EXPECT_EQ(countFiles(tmp.path(), "iecdrive"), 1);
    protocol.handleTALK(rig.drive(), 0, "GAME");
    EXPECT_EQ(countFiles(tmp.path(), "iecdrive"), 1);
    rig.program.protocol.reset();
    EXPECT_EQ(countFiles(tmp.path(), "iecdrive"), 0);
}

}  // namespace
