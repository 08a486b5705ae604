// The drive's timing against the C64's own: badlines and sprites, PAL and NTSC, the EOI
// timer's latch.

#include <gtest/gtest.h>

#include <algorithm>

#include "bus_support.h"
#include "image_support.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;

ProtocolTiming firstBit(uint16_t us) {
    ProtocolTiming t;
    t.firstBitSetupUs = us;
    return t;
}

bool toldHang(const std::string& notice) { return notice.find("in the middle of a byte") != std::string::npos; }
bool toldHang(const std::vector<std::string>& notices) {
    return std::any_of(notices.begin(), notices.end(), [](const std::string& n) { return toldHang(n); });
}

struct TimingCase {
    const char* what;
    C64TimingModel::Clock clock;
    int stallCycles;
    int sprites;
    uint8_t timerLatchLow;
    ProtocolTiming timing;
    bool loads;
};

class BusTiming : public ::testing::TestWithParam<TimingCase> {};

// A stock C64 with its screen on looks for the CLOCK phase before bit 0 in a 35-cycle loop
// that a badline stretches past 70 us, and for the bits in a 15-cycle loop that sprites
// stretch past 70 us: it takes the bits one late and hangs in mid-byte, and the drive says
// what can cause it.
TEST_P(BusTiming, LoadsExactlyOrHangsAsARealC64Would) {
    const TimingCase& c = GetParam();
    const std::string content = testBytes(4000, 7);
    for (uint64_t rasterPhase : {0, 7777}) {
        C64Device::Options o;
        o.timing = C64TimingModel(c.clock, c.stallCycles, Cycles(rasterPhase), c.sprites);
        o.timerLatchLow = c.timerLatchLow;
        BusRig rig(o, c.timing);
        writeFile(rig.dir / "game", content);
        rig.enter("C:");
        const C64Device::Report& r = rig.session->load("GAME");
        if (c.loads) {
            EXPECT_EQ(r.outcome, Outcome::kOk) << r.hangWhere << " after " << r.bytes.size() << " bytes";
            EXPECT_EQ(bytesOf(r.bytes), content);
            EXPECT_FALSE(toldHang(rig.session->notices()));
        } else {
            EXPECT_EQ(r.outcome, Outcome::kHang);
            EXPECT_EQ(r.hangWhere.rfind("ACPTR waiting for", 0), 0u) << r.hangWhere;
            EXPECT_LT(r.bytes.size(), content.size());
            ASSERT_EQ(rig.session->notices().size(), 1u);
            EXPECT_TRUE(toldHang(rig.session->notices()));
            EXPECT_NE(rig.session->notices()[0].find("sprites"), std::string::npos);
            EXPECT_NE(rig.session->notices()[0].find("--timing sprites"), std::string::npos);
        }
        // The drive itself came through: with the C64 reset, it takes the next command.
        EXPECT_EQ(rig.session->command("I").outcome, Outcome::kOk);
    }
}

const ProtocolTiming kDefault, kSprites = ProtocolTiming::sprites();
constexpr C64TimingModel::Clock kPal = C64TimingModel::kPal, kNtsc = C64TimingModel::kNtsc;

INSTANTIATE_TEST_SUITE_P(
    Cases, BusTiming,
    ::testing::Values(TimingCase{"PalScreenOn70us", kPal, 43, 0, 0xff, firstBit(70), false},
                      TimingCase{"PalScreenOn100us", kPal, 43, 0, 0xff, firstBit(100), true},
                      TimingCase{"NtscScreenOn100us", kNtsc, 43, 0, 0xff, firstBit(100), true},
                      TimingCase{"PalScreenOff70us", kPal, 0, 0, 0xff, firstBit(70), true},
                      TimingCase{"PalTapeUsedLatch0", kPal, 43, 0, 0x00, firstBit(100), true},
                      // The default timing outlasts one sprite on PAL and two on NTSC.
                      TimingCase{"PalOneSprite", kPal, 43, 1, 0xff, kDefault, true},
                      TimingCase{"PalTwoSprites", kPal, 43, 2, 0xff, kDefault, false},
                      TimingCase{"NtscTwoSprites", kNtsc, 43, 2, 0xff, kDefault, true},
                      TimingCase{"NtscThreeSprites", kNtsc, 43, 3, 0xff, kDefault, false},
                      TimingCase{"PalEightSprites", kPal, 43, 8, 0xff, kDefault, false},
                      TimingCase{"PalEightSpritesTimingSprites", kPal, 43, 8, 0xff, kSprites, true},
                      TimingCase{"NtscEightSpritesTimingSprites", kNtsc, 43, 8, 0xff, kSprites, true},
                      TimingCase{"NtscEightSpritesLatch0", kNtsc, 43, 8, 0x00, kSprites, true}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.what); });

// As a listener the drive holds its answers long enough for a C64 under the most DMA there
// is, 8 sprites on every line and the screen on: the end-of-data answer to a name's last
// byte, the acknowledgement of that byte and of a TALK's secondary address. Each try begins
// at another point of the raster, with another gap since the drive's last idle turn; the
// LOADs' data comes with the timing for sprites.
TEST(BusTimingListener, CommandsNeverFreezeAC64WithEightSprites) {
    const std::string content = testBytes(20, 3);
    for (const C64TimingModel::Clock& clock : {kPal, kNtsc}) {
        int commands = 0, loads = 0;
        for (uint64_t phase = 0; phase < 10; ++phase) {
            C64Device::Options o;
            o.timing = C64TimingModel(clock, 43, Cycles(phase * 1999), 8);
            BusRig rig(o, kSprites);
            writeFile(rig.dir / "game", content);
            rig.enter("C:");
            for (uint64_t k = 0; k < 15; ++k) {
                rig.virtualClock->advance(1_us * (phase * 37 + k * 211));
                const bool load = k % 3 == 2;
                const C64Device::Report& r = load ? rig.session->load("GAME") : rig.session->command("I");
                const std::string what = std::to_string(clock.cyclesPerLine) + " cycles a line, raster phase " +
                                         std::to_string(phase) + ", try " + std::to_string(k);
                EXPECT_EQ(r.outcome, Outcome::kOk) << what << ": " << r.hangWhere;
                EXPECT_EQ(r.st & ~0x40, 0) << what;
                if (load) loads += bytesOf(r.bytes) == content;
                else commands += r.outcome == Outcome::kOk && r.st == 0;
            }
        }
        EXPECT_EQ(commands, 100) << clock.cyclesPerLine << " cycles a line";
        EXPECT_EQ(loads, 50) << clock.cyclesPerLine << " cycles a line";
    }
}

// A C64 gone quiet in the middle of a byte the drive sends (here: switched off) is told once
// for the transfer, with the cure for sprites only where the timing is not already it.
TEST(BusTimingTalker, AC64StoppedInTheMiddleOfAByteIsToldOnce) {
    // Switches the C64 off as the drive lets go of CLOCK for a bit of data byte 300.
    class MidByte : public SimDevice {
    public:
        MidByte(SimBus& bus, C64Device& c64) : _bus(bus), _c64(c64) { _bus.attach(this); }
        ~MidByte() override { _bus.detach(this); }
        Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
        void step(Nanoseconds) override {}
        void linesChanged(Nanoseconds now) override {
            const bool clock = _bus.outputs(0).has(Line::Clock);
            if (!_done && _held && !clock && _c64.report().bytes.size() == 300 && !(_bus.lines() & Line::Atn) &&
                !(_bus.linesExcept(0) & Line::Data)) {
                _done = true;
                _c64.vanishAt(now);
            }
            _held = clock;
        }

    private:
        SimBus& _bus;
        C64Device& _c64;
        bool _held = false, _done = false;
    };
    for (const ProtocolTiming& timing : {kDefault, kSprites}) {
        BusRig rig(C64Device::Options(), timing);
        writeFile(rig.dir / "game", testBytes(4000, 7));
        rig.enter("C:");
        MidByte midByte(rig.bus(), rig.c64());
        EXPECT_EQ(rig.session->load("GAME").outcome, Outcome::kVanished);
        const std::vector<std::string>& notices = rig.session->notices();
        const auto hang = [](const std::string& n) { return toldHang(n); };
        ASSERT_EQ(std::count_if(notices.begin(), notices.end(), hang), 1);
        const std::string& told = *std::find_if(notices.begin(), notices.end(), hang);
        EXPECT_EQ(told.find("--timing sprites") != std::string::npos, timing == kDefault) << told;
    }
}

}  // namespace
