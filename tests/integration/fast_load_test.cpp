// LOAD"!NAME": the drive serves its stub in the stock protocol, and the stub, running on
// the virtual C64's 6502, loads NAME through the fast transports, end to end on the
// simulated bus.

#include <gtest/gtest.h>

#include <map>

#include "bus_support.h"
#include "fast_load_rig.h"
#include "fs/dir_list.h"
#include "fs/drive.h"
#include "image_support.h"
#include "misc/time_count.h"
#include "protocol/fast_blocks.h"
#include "protocol/fast_stub_image.h"

namespace {

struct SizeCase {
    size_t bytes;
    bool otherDevice;
    bool ntsc = false;
    int sprites = 0;
};

class FastLoadSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FastLoadSizes, TheFileArrivesExactly) {
    const SizeCase& c = GetParam();
    const FastLoadResult r =
        util_runFastLoad({.bytes = c.bytes, .otherDevice = c.otherDevice, .ntsc = c.ntsc, .sprites = c.sprites});
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.report.outcome, C64Device::Outcome::kOk) << static_cast<int>(r.report.outcome) << r.report.message << r.report.hangWhere << r.summary;
    EXPECT_TRUE(r.report.bytes == r.file);
    EXPECT_EQ(r.report.st, 0x40);
    const std::string tail = std::string(", protocol ") + (c.otherDevice ? "D" : "A") + ", 0 blocks resent";
    EXPECT_NE(r.summary.find(std::to_string(r.file.size()) + " bytes at "), std::string::npos) << r.summary;
    EXPECT_NE(r.summary.find(tail), std::string::npos) << r.summary;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FastLoadSizes,
                         ::testing::Values(SizeCase{1, false}, SizeCase{2, false}, SizeCase{254, false},
                                           SizeCase{255, false}, SizeCase{256, false}, SizeCase{50800, false},
                                           SizeCase{1, true}, SizeCase{2, true}, SizeCase{254, true},
                                           SizeCase{255, true}, SizeCase{256, true}, SizeCase{50800, true},
                                           // The VIC-II's DMA at its heaviest: badlines and 8 sprites on every line.
                                           SizeCase{5000, false, false, 8}, SizeCase{5000, true, true, 8}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             const SizeCase& c = info.param;
                             return std::to_string(c.bytes) + (c.otherDevice ? "_D" : "_A") + (c.ntsc ? "_NTSC" : "_PAL") +
                                    "_" + std::to_string(c.sprites) + "sprites";
                         });

}  // namespace

namespace {

using Outcome = C64Device::Outcome;
using namespace time_literals;

// The drive's clock reads from the hello on to a moment in the middle of a block, well
// before the end of a load of 6,000 bytes.
constexpr long kReadsIntoTheLoad = 5000;

std::string program(uint16_t at, size_t size) {
    return std::string{static_cast<char>(at & 0xff), static_cast<char>(at >> 8)} +
           testBytes(size, static_cast<unsigned>(size));
}

// The drive with GAME in C:, 20,000 bytes for 0801h unless told otherwise.
class FastLoad : public ::testing::Test {
protected:
    void make(uint16_t at = 0x0801, size_t size = 20000) {
        game = program(at, size);
        writeFile(rig.dir / "game", game);
        rig.enter("C:");
    }
    const C64Device::Report& boot(const std::string& name = "!GAME", bool toBasic = false) {
        start = rig.now();
        return rig.session->perform(C64Device::bootProgram(name, toBasic));
    }

    BusRig rig;
    LogCapture log;
    std::string game;
    Nanoseconds start;
};

TEST_F(FastLoad, WithoutTheOneTheStubRelocatesAndLoadsToBasicStart) {
    make(0xc000, 300);
    const C64Device::Report& r = boot("!GAME", true);
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(bytesOf(r.bytes).substr(r.steps[0].bytes), "\x01\x08" + game.substr(2));
    EXPECT_NE(log.text().find("fast load of GAME: 302 bytes at "), std::string::npos);
}

TEST_F(FastLoad, AStarLoadsTheFileAPlainStarLoadWould) {
    make(0x0801, 1000);
    const C64Device::Report& r = boot("!*");
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), game);
}

// A user interface whose cursor is on an entry of the drive's current directory.
class PickingSession : public C64Session {
public:
    using C64Session::C64Session;
    DirEntry* pickedEntry() override { return picked; }
    DirEntry* picked = nullptr;
};

TEST_F(FastLoad, AStarLoadsTheEntryPickedOnThePcExactly) {
    const std::map<std::string, std::string> programs = {{"GAME", program(0x0801, 1000)},
                                                         {"ZORK", program(0x0801, 700)}};
    writeFile(rig.dir / "game", programs.at("GAME"));
    writeFile(rig.dir / "zork", programs.at("ZORK"));
    rig.enter("C:");
    auto owned = std::make_unique<PickingSession>(rig.c64(), &rig.drive(), [this] { rig.program.protocol->run(); });
    rig.program.buildProtocol(*owned, *owned, rig.statusRow, rig.program.timing);
    PickingSession& session = *owned;
    rig.session = std::move(owned);
    // The directory's order is the host's: "*" loads whichever comes first.
    DirList* list = rig.drive().getDirList();
    std::string first;
    std::map<std::string, DirEntry*> entries;
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        entries[e->getC64Name()] = e;
        if (first.empty()) first = e->getC64Name();
    }
    const std::string other = first == "GAME" ? "ZORK" : "GAME";
    ASSERT_EQ(entries.size(), 2u);

    session.picked = entries[other];
    const C64Device::Report& r = boot("!*");
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), programs.at(other));
    EXPECT_NE(log.text().find("fast load of *: " + other + ", picked on the PC"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("fast load of " + other + ": " + std::to_string(programs.at(other).size()) + " bytes"),
              std::string::npos)
        << log.text();
    // A name is a name, whatever the cursor is on.
    EXPECT_EQ(bytesOf(boot("!" + first).bytes), programs.at(first));
    // Nothing picked: what "*" loads.
    session.picked = nullptr;
    EXPECT_EQ(bytesOf(boot("!*").bytes), programs.at(first));
}

class FastLoadOverTheStub : public FastLoad, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(FastLoadOverTheStub, IsSentInTheStockProtocol) {
    make(GetParam(), 40);
    const C64Device::Report& r = boot();
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), game);
    EXPECT_NE(log.text().find("sent as a plain load"), std::string::npos);
    EXPECT_EQ(log.text().find("protocol A"), std::string::npos);
}

// The tape buffer, the stub's zero page, the stack page with the second stage.
INSTANTIATE_TEST_SUITE_P(Addresses, FastLoadOverTheStub, ::testing::Values(0x0340, 0x00a0, 0x0100));

TEST_F(FastLoad, ANameThatIsNotThereIsNotFound) {
    make();
    EXPECT_EQ(boot("!NOPE").outcome, Outcome::kFileNotFound);
}

TEST_F(FastLoad, ADriveGoneMidBlockEndsInALoadErrorWithinTwoSeconds) {
    make();
    Nanoseconds stalledAt;
    long reads = 0;
    rig.clock->stallWhen([&] {
        if (log.text().find("fast load of GAME: protocol A") == std::string::npos || ++reads < kReadsIntoTheLoad) return false;
        stalledAt = rig.now();
        return true;
    }, 10_s);
    const C64Device::Report& r = boot();
    EXPECT_EQ(r.outcome, Outcome::kLoadError);
    EXPECT_EQ(r.message, "?LOAD  ERROR");
    ASSERT_NE(stalledAt, 0_ns);
    EXPECT_LT(r.end - stalledAt, 2_s + 50_ms);
    EXPECT_EQ(rig.bus().lines(), Lines());  // the stub let go; the drive, back, did too
    EXPECT_NE(log.text().find("broken off"), std::string::npos);
}

TEST_F(FastLoad, AfterAResetMidBlockTheDriveIsBackInTheStockProtocolWithinASecond) {
    make(0x0801, 6000);
    Nanoseconds resetAt;
    long reads = 0;
    rig.clock->stallWhen([&] {
        if (log.text().find("fast load of GAME: protocol A") == std::string::npos || ++reads < kReadsIntoTheLoad) return false;
        resetAt = rig.now();
        rig.c64().reset();
        return true;
    }, 1_ns);
    boot();
    ASSERT_NE(resetAt, 0_ns);
    EXPECT_LT(rig.now() - resetAt, 1_s + 100_ms);
    EXPECT_NE(log.text().find("the C64 stopped asking for a second"), std::string::npos);
    const C64Device::Report& again = rig.session->load("GAME");
    ASSERT_EQ(again.outcome, Outcome::kOk) << again.message << again.hangWhere;
    EXPECT_EQ(bytesOf(again.bytes), game);
}

TEST_F(FastLoad, ACommandMidBlockIsAnsweredInTheStockProtocolAtOnce) {
    make(0x0801, 6000);
    long reads = 0;
    bool restarted = false;
    rig.clock->stallWhen([&] {
        if (log.text().find("fast load of GAME: protocol A") == std::string::npos || ++reads < kReadsIntoTheLoad) return false;
        // The C64 reset and at once a plain LOAD: its first ATN comes with CLOCK pulled.
        rig.c64().reset();
        restarted = rig.c64().start(C64Device::loadProgram("GAME"));
        return true;
    }, 1_ns);
    const C64Device::Report& r = boot();
    ASSERT_TRUE(restarted);
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), game);
    EXPECT_NE(log.text().find("broken off"), std::string::npos);
    EXPECT_NE(log.text().find("the C64 sent a command"), std::string::npos);
}

TEST_F(FastLoad, StopEndsTheLoadWithBreak) {
    make();
    rig.c64().setStopKey([&] { return start > 0_ns && rig.now() > start + 2_s; });
    const C64Device::Report& r = boot();
    EXPECT_EQ(r.outcome, Outcome::kBreak);
    EXPECT_EQ(r.message, "?BREAK  ERROR");
    EXPECT_LT(r.end - start, 2_s + 100_ms);
}

TEST_F(FastLoad, AGlitchOnDataCostsAResendAndNoByte) {
    make();
    std::vector<LinePulseDevice::Pulse> pulses;
    // Many, for a short pulse can fall between two reads of DATA.
    for (uint64_t k = 2; k <= 10; ++k) pulses.push_back({rig.now() + 500_ms * k, Line::Data, 30_us});
    LinePulseDevice glitches(rig.bus(), pulses);
    const C64Device::Report& r = boot();
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_EQ(bytesOf(r.bytes), game);
    const size_t at = log.text().find("fast load of GAME: 20002 bytes at ");
    ASSERT_NE(at, std::string::npos) << log.text();
    const std::string line = log.text().substr(at, log.text().find('\n', at) - at);
    EXPECT_EQ(line.find(", 0 blocks resent"), std::string::npos) << line;
}

// Transport A's answer to one block, an ACK, read as a NAK: DATA pulled by a glitch from
// the C64's ATN edge of that answer until the drive has read it. The edges are counted from
// the hello: four pulled ATN edges a byte, one an answer.
class AnswerGlitch : public SimDevice {
public:
    AnswerGlitch(SimBus& bus, const LogCapture& log, const std::vector<size_t>& blockBytes, size_t glitched)
        : _bus(bus), _slot(bus.attach(this)), _log(log) {
        _target = 4 * (sizeof fast_stub::kSecondStageA + 1);
        for (size_t k = 0; k <= glitched; ++k) _target += 4 * (5 + blockBytes[k]) + 1;
    }
    ~AnswerGlitch() override { _bus.detach(this); }
    bool fired() const { return _fired; }

    Nanoseconds nextEventTime() const override { return _off; }
    void step(Nanoseconds now) override {
        _off = Nanoseconds::never();
        _bus.setOutputs(_slot, Lines(), now);
    }
    void linesChanged(Nanoseconds now) override {
        if (!_armed) _armed = _log.text().find("fast load of GAME: protocol A") != std::string::npos;
        const bool atn = _bus.linesExcept(_slot).has(Line::Atn);
        if (_armed && atn && !_atn && ++_edges == _target) {
            _bus.setOutputs(_slot, Line::Data, now);
            _off = now + 6_us;
            _fired = true;
        }
        _atn = atn;
    }

private:
    SimBus& _bus;
    int _slot;
    const LogCapture& _log;
    size_t _target = 0, _edges = 0;
    bool _armed = false, _atn = false, _fired = false;
    Nanoseconds _off = Nanoseconds::never();
};

class FastLoadMisreadAck : public ::testing::TestWithParam<size_t> {};

// The file: its header block, two full blocks, a short last one. Whichever block's ACK is
// misread, the drive sends that block again, and the C64 takes it into nowhere: not even
// the 256 bytes after the file's end (RAM filled with a pattern first) change.
TEST_P(FastLoadMisreadAck, CostsAResendAndWritesNothingOutsideTheFile) {
    C64Device::Options options;
    options.ramFill = 0x5a;
    BusRig rig(options);
    LogCapture log;
    const size_t data = 2 * FastBlocks::kBlockBytes + 10;
    const std::string game = program(0x0801, data);
    writeFile(rig.dir / "game", game);
    rig.enter("C:");
    AnswerGlitch glitch(rig.bus(), log, {4, FastBlocks::kBlockBytes, FastBlocks::kBlockBytes, 10}, GetParam());
    const C64Device::Report& r = rig.session->perform(C64Device::bootProgram("!GAME"));
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.message << r.hangWhere;
    EXPECT_TRUE(glitch.fired());
    EXPECT_EQ(bytesOf(r.bytes), game);
    EXPECT_EQ(r.past, std::vector<uint8_t>(C64Device::Report::kPastEnd, 0x5a));
    EXPECT_NE(log.text().find(", 1 blocks resent"), std::string::npos) << log.text();
}

// The header's ACK, and that of the full block before the short last one.
INSTANTIATE_TEST_SUITE_P(Blocks, FastLoadMisreadAck, ::testing::Values(size_t{0}, size_t{2}));

}  // namespace
