// The drive's channels as one table, through the virtual C64: the five buffers that reads,
// writes, listings and block buffers share, a CLOSE of one channel or of all, and an OPEN on
// an address already in use.

#include <gtest/gtest.h>

#include "bus_support.h"
#include "fs_support.h"

namespace {

using Step = C64Device::Step;
using Names = std::vector<std::string>;

const std::string kOk = "00, OK,00,00\r";
const std::string kNoChannel = "70,NO CHANNEL,00,00\r";

// C: writable, with two sequential files, entered.
class Channels : public ::testing::Test {
public:
    void SetUp() override {
        rig.program.host.setWritable('C');
        writeFile(rig.dir / "a.seq", "ALPHA\r");
        writeFile(rig.dir / "b.seq", "BRAVO\r");
        rig.enter("C:");
        status();  // the start-up message
    }

    // What the steps read, INPUT# by INPUT#.
    std::string read(const std::vector<Step>& steps) {
        const C64Device::Report& r = rig.session->perform(steps);
        EXPECT_EQ(r.outcome, C64Device::Outcome::kOk) << r.hangWhere;
        return bytesOf(r.bytes);
    }
    // The status read without OPEN 15 and CLOSE 15, which would close every channel.
    std::string status() { return read({{Step::kInput, 8, 15, ""}}); }

    static Step open(int sa, const std::string& name) { return {Step::kOpen, 8, sa, name}; }
    static Step print(int sa, const std::string& text) { return {Step::kPrint, 8, sa, text}; }
    static Step input(int sa) { return {Step::kInput, 8, sa, ""}; }
    static Step close(int sa) { return {Step::kClose, 8, sa, ""}; }

    BusRig rig;
    LogCapture log;
};

TEST_F(Channels, FiveOfAnyMixAreOpenAtOnceAndOneMoreGivesNoChannel) {
    const Step read2 = open(2, "A.SEQ"), read3 = open(3, "B.SEQ"), write4 = open(4, "@:W4,S,W"),
               write5 = open(5, "@:W5,S,W"), buffer5 = open(5, "#"), listing6 = open(6, "$"),
               save1 = open(1, "@:SAVED");
    const struct {
        const char* what;
        std::vector<Step> five;
    } mixes[] = {
        {"reads and writes", {read2, read3, write4, write5, open(6, "@:W6,S,W")}},
        {"every kind", {save1, read2, write4, buffer5, listing6}},
        {"writes only", {open(2, "@:W2,S,W"), open(3, "@:W3,S,W"), write4, write5, open(6, "@:W6,S,W")}},
    };
    const struct {
        const char* what;
        Step step;
    } sixths[] = {
        {"a read", open(7, "A.SEQ")},
        {"a write", open(7, "@:SIXTH,S,W")},
        {"a block buffer", open(7, "#")},
        {"a listing", open(7, "$")},
        {"a SAVE", open(1, "@:SIXTHP")},
    };
    for (const auto& mix : mixes) {
        for (const auto& sixth : sixths) {
            if (sixth.step.sa == 1 && mix.five.front().sa == 1) continue;
            SCOPED_TRACE(std::string(mix.what) + ", then " + sixth.what);
            read(mix.five);
            EXPECT_EQ(status(), kOk);
            read({sixth.step, print(sixth.step.sa, "LOST")});
            EXPECT_EQ(status(), kNoChannel);
            // Closing any one of the five makes room.
            read({close(mix.five.back().sa), sixth.step});
            EXPECT_EQ(status(), kOk);
            read({close(15)});
        }
    }
    // What went to a write that found no channel was dropped, and the user was told.
    EXPECT_EQ(dirNames(rig.dir.path()), (Names{"a.seq", "b.seq", "saved", "sixth", "sixthp", "w2", "w3", "w4", "w5", "w6"}));
    EXPECT_EQ(readFile(rig.dir / "sixth"), "");
    EXPECT_EQ(readFile(rig.dir / "sixthp"), "");
    EXPECT_NE(log.text().find("SAVE \"SIXTH\" failed: 70, NO CHANNEL"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("SAVE \"SIXTHP\" failed: 70, NO CHANNEL"), std::string::npos);
}

TEST_F(Channels, ACloseEndsItsChannelAloneAndClose15EndsThemAll) {
    EXPECT_EQ(read({open(2, "A.SEQ"), open(3, "B.SEQ"), open(4, "NOTE,S,W"), open(5, "#"), print(4, "ONE"),
                    close(2), input(2), input(3), print(4, "TWO"), close(4)}),
              "BRAVO\r");
    EXPECT_EQ(readFile(rig.dir / "note"), "ONETWO");
    // The block buffer on 5 is still there.
    EXPECT_EQ(read({print(15, "B-P 5 0"), input(15)}), kOk);
    read({open(2, "A.SEQ"), open(3, "LATE,S,W"), print(3, "LATE")});
    read({close(15)});
    EXPECT_EQ(readFile(rig.dir / "late"), "LATE");
    EXPECT_EQ(read({input(2)}), "");
    EXPECT_EQ(read({print(15, "B-P 5 0"), input(15)}), kNoChannel);
}

TEST_F(Channels, AnOpenOnAnAddressInUseReplacesWhatItHeld) {
    // A write replaced by a write, then by a read: neither replaced file is written.
    EXPECT_EQ(read({open(3, "FIRST,S,W"), print(3, "1"), open(3, "SECOND,S,W"), print(3, "2"), close(3)}), "");
    EXPECT_EQ(read({open(3, "THIRD,S,W"), print(3, "3"), open(3, "A.SEQ"), input(3), close(3)}), "ALPHA\r");
    // A read replaced by a write at once, before the drive had time for the read.
    EXPECT_EQ(read({open(2, "B.SEQ"), open(2, "FOURTH,S,W"), input(2), print(2, "4"), close(2)}), "");
    EXPECT_EQ(dirNames(rig.dir.path()), (Names{"a.seq", "b.seq", "fourth", "second"}));
    EXPECT_EQ(readFile(rig.dir / "second"), "2");
    EXPECT_EQ(readFile(rig.dir / "fourth"), "4");
    // The channel opened again takes no second buffer.
    read({open(2, "A.SEQ"), open(3, "A.SEQ"), open(4, "A.SEQ"), open(5, "A.SEQ"), open(6, "A.SEQ"), open(2, "B.SEQ")});
    EXPECT_EQ(status(), kOk);
    EXPECT_EQ(read({input(2)}), "BRAVO\r");
}

}  // namespace
