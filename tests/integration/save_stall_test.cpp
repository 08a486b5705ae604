// The drive's process stopped while the C64 writes to it: in SAVEs, replacing SAVEs and
// sequential files, on the host and in a D64. A stock C64 does not look at its status while
// it sends, so whatever the drive missed, the file on the host is either exactly what the C64
// sent with 00, OK, or as it was before with 25, WRITE ERROR and the user told; never part of
// the data with OK. All in virtual time, so every cell comes out the same on every run.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bus_support.h"
#include "fs/drive.h"
#include "fs_support.h"
#include "image_support.h"
#include "phase_watch.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;
using Step = C64Device::Step;

const std::string kOk = "00, OK,00,00\r";
const std::string kWriteError = "25,WRITE ERROR,00,00\r";

// The ATNs of a SAVE or a sequential write: LISTEN+OPEN, UNLISTEN, LISTEN+DATA, and on.
constexpr int kDataAtn = 3;

// The drive is ready for byte `index` of the name and the C64 about to send its bits.
auto nameBits(int index) {
    return [index](const PhaseWatch& w) {
        return w.atns == 1 && !w.atn() && w.dataTakes == index && !w.driveHolds(Line::Data);
    };
}
// The drive is ready for data byte `index` and the C64 about to send its bits.
auto dataBits(int index) {
    return [index](const PhaseWatch& w) {
        return w.atns == kDataAtn && !w.atn() && w.dataTakes == index && !w.driveHolds(Line::Data);
    };
}
// The drive holds DATA after data byte `index`: the C64 waits for it without a time-out.
auto afterByte(int index) {
    return [index](const PhaseWatch& w) {
        return w.atns == kDataAtn && !w.atn() && w.dataTakes == index && w.driveHolds(Line::Data);
    };
}

// The drive has let go of the bus after ATN number `atn` (its idle sleep): a C64 that
// asserts ATN now finds no device unless the drive looks in time.
auto idleAfter(int atn) {
    return [atn](const PhaseWatch& w) { return w.atns == atn && !w.atn() && !w.driveHolds(Line::Data); };
}

struct Target {
    const char* what;
    const char* image;   // "" for a host directory, else the D64 to enter
    const char* name;    // as the C64 names it
    const char* host;    // the file that shows the outcome, relative to C:
    bool sequential;     // OPEN 2,8,2,"NAME,S,W" and PRINT#, else SAVE
    const char* before;  // the host file's content before, nullptr when there is none
};

struct Stall {
    const char* where;
    std::function<bool(const PhaseWatch&)> when;
    int skip;
    Nanoseconds span;
    bool lost;
    const std::string* status = &kWriteError;  // the status when lost
};

const std::string kReadError = "20,READ ERROR,00,00\r";

class SaveStalls : public ::testing::Test {
protected:
    void SetUp() override {
        rig.program.host.setWritable('C');
        rig.enter("C:");
    }

    // The whole state a write may change: every host file of C: and its bytes.
    std::map<std::string, std::string> tree() { return treeSnapshot(rig.dir.path()); }

    BusRig rig;
};

TEST_F(SaveStalls, AWriteIsWholeOrReportedAndNothingChanges) {
    ASSERT_EQ(run("cc1541 -q -n blank -i 'ab 2a' " + quote(rig.dir / "blank.d64") + " >/dev/null"), 0);
    const std::string blank = readFile(rig.dir / "blank.d64");
    const Target targets[] = {
        {"a new SAVE", "", "NEWGAME", "newgame", false, nullptr},
        {"a replacing SAVE", "", "@0:GAME", "game", false, "the old game"},
        {"a sequential file", "", "NOTES", "notes", true, nullptr},
        {"a SAVE into a D64", "BLANK.D64", "INSIDE", "blank.d64", false, nullptr},
    };
    const Stall stalls[] = {
        {"bits of byte 300, short", dataBits(300), 40, 10_us, false},
        {"bits of byte 300", dataBits(300), 40, 100_us, true},
        {"bits of byte 300, long", dataBits(300), 40, 3_ms, true},
        {"bits of the first byte", dataBits(0), 30, 200_us, true},
        // In the silence before the last byte the drive proves that no byte went by.
        {"bits of the last byte", dataBits(1999), 40, 100_us, false},
        // Away longer than a whole byte with its time-out: one may have gone by unseen.
        {"bits of the last byte, long", dataBits(1999), 40, 3_ms, true},
        {"between bytes 300 and 301", afterByte(301), 0, 3_ms, false},
        // Away from the ready-for-data on: the C64 gives up on the byte and fails the rest fast.
        {"ready for byte 300, long", dataBits(300), 0, 3_ms, true},
        // Back within the C64's wait for an answer to its LISTEN for the data.
        {"idle after the name, 900 us", idleAfter(kDataAtn - 1), 0, 900_us, false},
        // The name missed: no file is opened, and its data goes nowhere.
        {"bits of the name", nameBits(2), 40, 100_us, true, &kReadError},
        // The CLOSE's LISTEN went by unanswered, its UNLISTEN is seen.
        {"idle after the data, 2 ms", idleAfter(kDataAtn + 1), 0, 2_ms, true},
    };
    const std::string bytes = testBytes(2000, 7);
    for (const Target& target : targets) {
        for (const Stall& stall : stalls) {
            const std::string name = std::string(target.what) + ", " + stall.where + ", " +
                                     std::to_string(stall.span / 1_us) + " us";
            SCOPED_TRACE(name);
            if (target.before) writeFile(rig.dir / target.host, target.before);
            else if (*target.image) writeFile(rig.dir / target.host, blank);
            else std::remove((rig.dir / target.host).c_str());
            if (rig.drive().depth() > 2) rig.drive().chdir("..");
            rig.drive().reread();
            if (*target.image) rig.enter(target.image);
            const auto before = tree();

            PhaseWatch watch(rig.bus());
            const int stallsBefore = rig.clock->stallsDone();
            rig.clock->stallWhen([&] { return stall.when(watch); }, stall.span, stall.skip);
            const size_t noticesBefore = rig.session->notices().size();
            std::vector<Step> steps = target.sequential ? C64Device::writeProgram(target.name, bytes)
                                                        : C64Device::saveProgram(target.name, bytes);
            steps.push_back({Step::kInput, 8, 15, ""});
            const C64Device::Report& r = rig.session->perform(steps);
            EXPECT_EQ(rig.clock->stallsDone() - stallsBefore, 1);
            rig.clock->clearStalls();
            ASSERT_EQ(r.outcome, Outcome::kOk) << r.hangWhere << "\n" << rig.observer->transcript();
            const std::string status = bytesOf(r.bytes);
            const auto after = tree();
            if (stall.lost) {
                EXPECT_EQ(status, *stall.status);
                EXPECT_TRUE(after == before) << "a file changed though its data was lost";
                ASSERT_GT(rig.session->notices().size(), noticesBefore);
                const std::string& told = rig.session->notices().back();
                if (stall.status == &kWriteError) {
                    EXPECT_NE(told.find(" failed: the PC "), std::string::npos) << told;
                    EXPECT_NE(told.find("nothing was written"), std::string::npos) << told;
                    EXPECT_EQ(told.find("the old file is kept") != std::string::npos, target.before != nullptr) << told;
                } else {
                    EXPECT_NE(told.find("the file it named was not opened"), std::string::npos) << told;
                }
            } else {
                EXPECT_EQ(status, kOk);
                if (!*target.image) {
                    const std::string saved = readFile(rig.dir / target.host);
                    EXPECT_TRUE(saved == bytes) << saved.size() << " bytes saved of " << bytes.size();
                } else {
                    EXPECT_FALSE(after == before);
                    const C64Device::Report& back = rig.session->load(target.name);
                    EXPECT_TRUE(bytesOf(back.bytes) == bytes) << back.bytes.size() << " bytes loaded";
                }
            }
        }
    }
}

// Away through the whole CLOSE, the drive never sees it: the C64 finds no device and goes on
// to read the status, which must not say OK for a file that was never put in place.
TEST_F(SaveStalls, ACloseTheDriveSleptThroughIsAnError) {
    for (bool sequential : {false, true}) {
        SCOPED_TRACE(sequential ? "a sequential file" : "a SAVE");
        writeFile(rig.dir / "game", "the old game");
        rig.drive().reread();
        PhaseWatch watch(rig.bus());
        // Past the UNLISTEN's look for a device, and back before the status read's.
        rig.clock->stallWhen([&] { return idleAfter(kDataAtn + 1)(watch); }, 4600_us);
        std::vector<Step> steps = sequential ? C64Device::writeProgram("@0:GAME", testBytes(100, 3))
                                             : C64Device::saveProgram("@0:GAME", testBytes(100, 3));
        steps.push_back({Step::kInput, 8, 15, ""});
        const C64Device::Report& r = rig.session->perform(steps);
        ASSERT_EQ(r.outcome, Outcome::kOk);
        ASSERT_EQ(r.steps.size(), 4u);
        EXPECT_EQ(r.steps[2].st & 0x80, 0x80) << "the CLOSE was answered";
        EXPECT_EQ(bytesOf(r.bytes), kWriteError);
        EXPECT_EQ(readFile(rig.dir / "game"), "the old game");
        EXPECT_NE(rig.session->notices().back().find("long enough to miss the C64's CLOSE"), std::string::npos)
            << rig.session->notices().back();
    }
}

TEST_F(SaveStalls, TheCloseOfALostFileRepeatsTheErrorAfterTheC64ReadItOnce) {
    PhaseWatch watch(rig.bus());
    rig.clock->stallWhen([&] { return dataBits(10)(watch); }, 100_us, 40);
    // The status read between the data and the CLOSE, as a careful program does.
    const C64Device::Report& r = rig.session->perform({{Step::kOpen, 8, 1, "GAME"},
                                                       {Step::kPrint, 8, 1, testBytes(100, 1)},
                                                       {Step::kOpen, 8, 15, ""},
                                                       {Step::kInput, 8, 15, ""},
                                                       {Step::kClose, 8, 1, ""},
                                                       {Step::kInput, 8, 15, ""},
                                                       {Step::kClose, 8, 15, ""}});
    ASSERT_EQ(r.outcome, Outcome::kOk);
    EXPECT_EQ(bytesOf(r.bytes), kWriteError + kWriteError);
    EXPECT_EQ(dirNames(rig.dir.path()), std::vector<std::string>{});
}

// Away from the ready-for-data of a byte in the middle of a short sequential file: the C64
// gives up on that byte and fails the rest fast, one of which can meet the drive's
// end-of-data answer. Taken for the last, it would cut the file with OK.
TEST_F(SaveStalls, AByteGivenUpWhileTheDriveWasAwayIsNoEndOfData) {
    const std::string bytes = testBytes(60, 5);
    for (int index : {20, 45}) {
        for (Nanoseconds span : {1000_us, 1500_us, 1800_us, 3_ms, 4_ms}) {
            SCOPED_TRACE("byte " + std::to_string(index) + ", " + std::to_string(span / 1_us) + " us");
            writeFile(rig.dir / "notes", "the old notes");
            rig.drive().reread();
            PhaseWatch watch(rig.bus());
            rig.clock->stallWhen([&] { return dataBits(index)(watch); }, span);
            std::vector<Step> steps = C64Device::writeProgram("@0:NOTES", bytes);
            steps.push_back({Step::kInput, 8, 15, ""});
            const C64Device::Report& r = rig.session->perform(steps);
            rig.clock->clearStalls();
            ASSERT_EQ(r.outcome, Outcome::kOk) << r.hangWhere;
            EXPECT_EQ(bytesOf(r.bytes), kWriteError);
            EXPECT_EQ(readFile(rig.dir / "notes"), "the old notes");
        }
    }
}

}  // namespace
