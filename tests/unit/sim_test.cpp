#include <gtest/gtest.h>

#include <chrono>

#include "c64/basic_list.h"
#include "c64/c64_timing.h"
#include "control/control_protocol.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"
#include "time_print.h"

using namespace time_literals;

namespace {

Cycles cy(uint64_t n) { return Cycles(n); }

TEST(C64TimingModel, BadlinesStopTheCpuButNotTheClock) {
    C64TimingModel pal(C64TimingModel::kPal, 43);
    // The first badline of the display window is raster line 51; its stall covers cycles
    // 12 to 54 of the line.
    const uint64_t line51 = 51 * 63, stallStart = line51 + 12, stallEnd = stallStart + 43;
    EXPECT_FALSE(pal.stolen(cy(stallStart - 1)));
    EXPECT_TRUE(pal.stolen(cy(stallStart)));
    EXPECT_TRUE(pal.stolen(cy(stallEnd - 1)));
    EXPECT_FALSE(pal.stolen(cy(stallEnd)));
    EXPECT_EQ(pal.advance(cy(stallStart - 5), cy(4)), cy(stallStart - 1));
    EXPECT_EQ(pal.advance(cy(stallStart - 5), cy(5)), cy(stallEnd));      // an access may not land in the stall
    EXPECT_EQ(pal.advance(cy(stallStart - 5), cy(10)), cy(stallEnd + 5));  // five cycles before it, five after
    EXPECT_EQ(pal.advance(cy(stallStart + 3), cy(1)), cy(stallEnd + 1));
    // Every 8th line of the display window, 25 a frame, none in the borders.
    int stolen = 0;
    for (uint64_t c = 0; c < 63 * 312; ++c) stolen += pal.stolen(cy(c));
    EXPECT_EQ(stolen, 25 * 43);
    EXPECT_TRUE(pal.stolen(cy(63 * 312 + stallStart)));  // the next frame
    EXPECT_TRUE(pal.stolen(cy(stallStart + 8 * 63)));

    C64TimingModel blank(C64TimingModel::kNtsc, 0);
    EXPECT_EQ(blank.advance(cy(stallStart - 5), cy(10)), cy(stallStart + 5));
    // Shifting the raster moves the stalls.
    C64TimingModel shifted(C64TimingModel::kPal, 43, cy(100));
    EXPECT_TRUE(shifted.stolen(cy(stallStart - 100)));
}

// Sprite DMA on every line: BA low 3 cycles before sprite 0's fetches, 2 cycles a sprite,
// one lead-in for sprites that follow each other, running into the next line.
TEST(C64TimingModel, SpritesStopTheCpuOnEveryLine) {
    struct Case {
        C64TimingModel::Clock clock;
        int sprites;
        uint64_t first;  // the first stolen cycle of a line
        uint64_t count;  // stolen cycles a line
    };
    for (const Case& c : {Case{C64TimingModel::kPal, 8, 55, 19}, Case{C64TimingModel::kPal, 1, 55, 5},
                          Case{C64TimingModel::kPal, 3, 55, 9}, Case{C64TimingModel::kNtsc, 8, 57, 19},
                          Case{C64TimingModel::kNtsc, 2, 57, 7}}) {
        SCOPED_TRACE(testing::Message() << c.clock.cyclesPerLine << " cycles a line, " << c.sprites << " sprites");
        C64TimingModel m(c.clock, 0, cy(0), c.sprites);
        const uint64_t perLine = static_cast<uint64_t>(c.clock.cyclesPerLine);
        const uint64_t frame = perLine * static_cast<uint64_t>(c.clock.linesPerFrame);
        for (uint64_t line : {uint64_t{0}, uint64_t{100}, static_cast<uint64_t>(c.clock.linesPerFrame) - 1}) {
            const uint64_t begin = line * perLine + c.first;
            EXPECT_FALSE(m.stolen(cy(begin - 1)));
            EXPECT_TRUE(m.stolen(cy(begin)));
            EXPECT_TRUE(m.stolen(cy(begin + c.count - 1)));  // into the next line, the next frame for the last
            EXPECT_FALSE(m.stolen(cy(begin + c.count)));
            EXPECT_EQ(m.advance(cy(begin - 1), cy(1)), cy(begin + c.count));
        }
        int stolen = 0;
        for (uint64_t i = 0; i < frame; ++i) stolen += m.stolen(cy(i));
        EXPECT_EQ(static_cast<uint64_t>(stolen), c.count * static_cast<uint64_t>(c.clock.linesPerFrame));
    }
    // On a badline with 8 sprites the CPU gets 1 cycle of 63 (PAL) and 3 of 65 (NTSC): the
    // row's stall runs into the sprites'.
    const uint64_t line51 = 51 * 63;
    C64TimingModel pal(C64TimingModel::kPal, 43, cy(0), 8);
    EXPECT_EQ(pal.advance(cy(line51 - 9), cy(1)), cy(line51 + 11));
    EXPECT_EQ(pal.advance(cy(line51 + 11), cy(1)), cy(line51 + 63 + 11));
    C64TimingModel ntsc(C64TimingModel::kNtsc, 43, cy(0), 8);
    const uint64_t ntscLine51 = 51 * 65;
    EXPECT_EQ(ntsc.advance(cy(ntscLine51 + 11), cy(1)), cy(ntscLine51 + 55));
    EXPECT_EQ(ntsc.advance(cy(ntscLine51 + 11), cy(3)), cy(ntscLine51 + 65 + 11));
}

TEST(C64TimingModel, CyclesAndNanoseconds) {
    C64TimingModel pal(C64TimingModel::kPal, 0), ntsc(C64TimingModel::kNtsc, 0);
    EXPECT_EQ(pal.nanoseconds(cy(kPalHz)), 1_s);
    EXPECT_EQ(ntsc.nanoseconds(cy(kNtscHz)), 1_s);
    for (Nanoseconds t : {0_ns, 1_ns, 1014_ns, 1015_ns, 123456789_ns}) {
        const Cycles c = pal.cycleAtOrAfter(t);
        EXPECT_GE(pal.nanoseconds(c), t);
        // The cycle before lands before t; cycle 0 lands on t = 0 itself.
        if (c > cy(0)) EXPECT_LT(pal.nanoseconds(c - cy(1)), t);
        else EXPECT_EQ(t, 0_ns);
    }
    EXPECT_EQ(pal.cyclesFor(1_s), cy(kPalHz));
}

// Real time passing in this process, as a preempted or busy drive would spend it.
void spinFor(std::chrono::nanoseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// A device whose every action takes real time, as the simulator's own work does.
class SlowDevice : public SimDevice {
public:
    explicit SlowDevice(Nanoseconds at) : _at(at) {}
    Nanoseconds nextEventTime() const override { return _at; }
    void step(Nanoseconds) override {
        spinFor(std::chrono::milliseconds(50));
        _at = Nanoseconds::never();
    }

private:
    Nanoseconds _at;
};

// A clock read through the drive's interface; the virtual clock ticks in nanoseconds.
Nanoseconds read(VirtualClock& clock) { return Nanoseconds(clock.ticks()); }

TEST(VirtualClock, PacedTimeChargesTheDrivesRealTimeAndNothingElse) {
    static constexpr Nanoseconds kSpin = 50_ms;
    const auto spin = [] { spinFor(std::chrono::nanoseconds(kSpin.count())); };
    // Unpaced, only the clock's own costs count.
    VirtualClock unpaced;
    Nanoseconds t0 = read(unpaced);
    spin();
    EXPECT_EQ(read(unpaced) - t0, VirtualClock::kReadCost);
    unpaced.idleWait(100);
    EXPECT_EQ(unpaced.now() - t0, VirtualClock::kReadCost + 100_us);

    // Paced, the real time the drive spends between two clock operations is charged.
    SimBus bus;
    VirtualClock paced(&bus);
    paced.setPaced(true);
    t0 = read(paced);
    spin();
    EXPECT_GE(read(paced) - t0, kSpin + VirtualClock::kReadCost);
    EXPECT_GE(paced.largestCharge(), kSpin);
    paced.resetLargestCharge();
    EXPECT_EQ(paced.largestCharge(), 0_ns);

    // Real time said not to be the drive's is left out.
    spin();
    paced.skipRealTime();
    t0 = paced.now();
    EXPECT_LT(read(paced) - t0, kSpin);

    // So is the time the simulated devices take to act.
    SlowDevice device(paced.now() + 1_us);
    bus.attach(&device);
    paced.advance(2_us);
    t0 = paced.now();
    EXPECT_LT(read(paced) - t0, kSpin);
    bus.detach(&device);

    // An idle wait really sleeps, and the sleep is charged.
    const auto realStart = std::chrono::steady_clock::now();
    t0 = paced.now();
    paced.idleWait(5000);
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, std::chrono::microseconds(5000));
    EXPECT_GE(paced.now() - t0, 5_ms);
}

TEST(ControlProtocol, RequestsAndAnswersSurviveTheWire) {
    ControlRequest request;
    request.steps = {{C64Device::Step::kLoad, 8, 0, "$", -1},
                     {C64Device::Step::kPrint, 4, 7, std::string("A\nB\0C", 5), -1},
                     {C64Device::Step::kLoad, 9, 1, "GAME", 300}};
    std::string wire = util_encodeRequest(request);
    ControlRequest back;
    size_t used = 0;
    ASSERT_EQ(util_decodeRequest(wire, back, used), 1);
    EXPECT_EQ(used, wire.size());
    ASSERT_EQ(back.steps.size(), 3u);
    EXPECT_EQ(back.steps[1].kind, C64Device::Step::kPrint);
    EXPECT_EQ(back.steps[1].device, 4);
    EXPECT_EQ(back.steps[1].sa, 7);
    EXPECT_EQ(back.steps[1].text, std::string("A\nB\0C", 5));
    EXPECT_EQ(back.steps[2].stopAfter, 300);
    EXPECT_EQ(back.steps[0].stopAfter, -1);
    for (size_t cut = 0; cut < wire.size(); ++cut)
        EXPECT_EQ(util_decodeRequest(wire.substr(0, cut), back, used), 0) << cut;

    ControlResponse response;
    response.report.outcome = C64Device::Outcome::kHang;
    response.report.st = 0x42;
    response.report.bytes = {1, 8, 0, 10};
    response.report.hangWhere = "TKSA waiting";
    response.report.start = 5_ns;
    response.report.end = 123456789012_ns;
    response.report.spuriousEoi = true;
    response.report.steps = {{0x40, 2}, {0x42, 4}};
    response.statusRow = "-> a(l";
    wire = util_encodeResponse(response);
    ControlResponse answer;
    ASSERT_EQ(util_decodeResponse(wire, answer, used), 1);
    EXPECT_EQ(answer.report.outcome, C64Device::Outcome::kHang);
    EXPECT_EQ(answer.report.st, 0x42);
    EXPECT_EQ(answer.report.bytes, response.report.bytes);
    EXPECT_EQ(answer.report.hangWhere, "TKSA waiting");
    EXPECT_EQ(answer.report.start, 5_ns);
    EXPECT_EQ(answer.report.end, 123456789012_ns);
    EXPECT_TRUE(answer.report.spuriousEoi);
    EXPECT_EQ(answer.statusRow, "-> a(l");
    EXPECT_EQ(answer.report.steps, response.report.steps);
    EXPECT_EQ(util_decodeResponse(wire.substr(0, wire.size() - 1), answer, used), 0);
    // A step that ends before the one ahead of it, or past the bytes received, is no answer.
    for (const char* steps : {"step 64 3\nstep 64 2\n", "step 64 5\n", "step 256 1\n", "step 64\n"}) {
        std::string bad = wire;
        bad.replace(bad.find("step "), bad.rfind("end\n") - bad.find("step "), steps);
        EXPECT_EQ(util_decodeResponse(bad, answer, used), -1) << steps;
    }
}

TEST(ControlProtocol, MalformedRequestsAreRefused) {
    ControlRequest request;
    size_t used;
    for (const char* wire : {"HELLO\n", "IECDRIVE-C64 2\nend\n", "IECDRIVE-C64 1\nstep fly 8 0 -1 0\nend\n",
                             "IECDRIVE-C64 1\nstep load 31 0 -1 0\nend\n", "IECDRIVE-C64 1\nstep load 8 16 -1 0\nend\n",
                             "IECDRIVE-C64 1\nstep load 8 0 -1 99999999999999999999\n",
                             "IECDRIVE-C64 1\nstep load 8 0 x 1\nA\nend\n", "IECDRIVE-C64 1\nstep load 8 0 -1 2\nAend\n"})
        EXPECT_EQ(util_decodeRequest(wire, request, used), -1) << wire;
    EXPECT_EQ(util_decodeRequest(std::string(300, 'x'), request, used), -1);  // no line end in sight
}

TEST(BasicList, ListsAsTheC64Would) {
    // 10 PRINT"HI":REM "{RVS}" ; 20 with a keyword inside quotes and a byte no terminal shows.
    std::vector<uint8_t> program = {0x01, 0x08, 0x10, 0x08, 0x0a, 0x00, 0x99, '"', 'H', 'I', '"', ':', 0x8f, ' ',
                                    '"',  0x12, '"',  0x00, 0x1c, 0x08, 0x14, 0x00, '"', 0x99, 0x05, '"', 0x00,
                                    0x00, 0x00};
    EXPECT_EQ(util_listBasic(program), "10 PRINT\"HI\":REM \"\"\n20 \"{$99}{$05}\"\n");
    EXPECT_EQ(util_listBasic({0x01, 0x08, 0x00, 0x00}), "");
}

}  // namespace
