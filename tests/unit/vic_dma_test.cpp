#include "c64/vic_dma.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "time_print.h"

namespace {

using Rdy = Cpu6502::Rdy;

// One raster line as the VIC-II article draws the CPU's row: 'x' runs, 'X' BA low with the
// bus still the CPU's (writes pass, reads stop), '=' the VIC-II on the bus.
std::string row(const VicDmaSchedule& s, int line) {
    std::string out;
    int perLine = s.standard().cyclesPerLine;
    for (int c = 0; c < perLine; ++c) {
        Rdy r = s.rdy(Cycles(static_cast<uint64_t>(line) * static_cast<uint64_t>(perLine) + static_cast<uint64_t>(c)));
        out += r == Rdy::kHigh ? 'x' : r == Rdy::kLowOnBus ? 'X' : '=';
    }
    return out;
}

TEST(VicDmaSchedule, BadlinesPullBaThreeCyclesBeforeTheirFetches) {
    VicDmaSchedule pal(VicDmaSchedule::kPal, {});
    // Line 33h is the first badline with the KERNAL's YSCROLL of 3; line 34h is not.
    EXPECT_EQ(row(pal, 0x33), std::string(11, 'x') + "XXX" + std::string(40, '=') + std::string(9, 'x'));
    EXPECT_EQ(row(pal, 0x34), std::string(63, 'x'));
    EXPECT_EQ(row(pal, 0x2b), std::string(63, 'x')) << "above the display window";
    EXPECT_EQ(pal.baLowPerFrame(), 25 * 43);
    EXPECT_EQ(pal.aecLowPerFrame(), 25 * 40);
    EXPECT_EQ(pal.cyclesPerFrame(), Cycles(63 * 312));
    EXPECT_EQ(pal.rdy(pal.cyclesPerFrame() + Cycles(0x33 * 63 + 20)), Rdy::kLowOffBus) << "the next frame";

    VicDmaSchedule other(VicDmaSchedule::kPal, {.yScroll = 7});
    EXPECT_EQ(row(other, 0x33), std::string(63, 'x'));
    EXPECT_EQ(row(other, 0x37)[20], '=');

    VicDmaSchedule blank(VicDmaSchedule::kNtsc, {.screenOn = false});
    EXPECT_EQ(blank.baLowPerFrame(), 0);
    EXPECT_EQ(blank.cyclesPerFrame(), Cycles(65 * 263));
}

TEST(VicDmaSchedule, SpritesTakeTwoCyclesEachAtTheLineEnds) {
    // The VIC-II article's case: sprites 1, 3 and 7 on a border line.
    VicDmaSchedule s(VicDmaSchedule::kPal, {.screenOn = false, .sprites = 0x8a, .firstSpriteLine = 11, .lastSpriteLine = 11});
    EXPECT_EQ(row(s, 10), std::string(56, 'x') + "XXX==XX");
    EXPECT_EQ(row(s, 11), "==xxxXXX==" + std::string(53, 'x'));
    EXPECT_EQ(row(s, 12), std::string(63, 'x'));

    // Eight sprites cost 19 cycles a line, 16 of them with the bus taken, PAL and NTSC alike.
    for (const VicDmaSchedule::Standard& standard : {VicDmaSchedule::kPal, VicDmaSchedule::kNtsc}) {
        VicDmaSchedule all(standard, {.screenOn = false, .sprites = 0xff, .firstSpriteLine = 0,
                                      .lastSpriteLine = standard.linesPerFrame - 1});
        EXPECT_EQ(all.baLowPerFrame(), 19 * standard.linesPerFrame);
        EXPECT_EQ(all.aecLowPerFrame(), 16 * standard.linesPerFrame);
        std::string line = row(all, 100);
        EXPECT_EQ(line.substr(0, 10), std::string(10, '='));
        int ba = standard.sprite0Fetch - 3 - 1;  // 0-based
        EXPECT_EQ(line.substr(static_cast<size_t>(ba) - 1, 4), "xXXX");
    }
    // NTSC's two extra cycles come before sprite 0.
    VicDmaSchedule ntsc(VicDmaSchedule::kNtsc, {.screenOn = false, .sprites = 0x01, .firstSpriteLine = 51, .lastSpriteLine = 51});
    EXPECT_EQ(row(ntsc, 50), std::string(56, 'x') + "XXX==" + std::string(4, 'x'));

    // On a badline with all eight the CPU keeps one cycle (the article's bad-line drawing).
    VicDmaSchedule full(VicDmaSchedule::kPal, {.sprites = 0xff, .firstSpriteLine = 0, .lastSpriteLine = 311});
    EXPECT_EQ(row(full, 0x33), std::string(10, '=') + "xXXX" + std::string(40, '=') + "XXX" + std::string(6, '='));
}

// RAM that counts the CPU's writes made while BA is already low.
class Ram : public Cpu6502::Bus {
public:
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
    std::array<uint8_t, 65536> mem{};
};

TEST(VicDmaSchedule, TheCpuLosesTheCyclesItWouldRead) {
    // A frame of NOPs reads in every cycle: it loses every BA-low cycle. A frame of INC abs
    // writes in two of every six: some of them pass while BA is low.
    struct Case {
        std::array<uint8_t, 4> code;  // at 1000h, then JMP 1000h
        bool allReads;
    };
    for (const Case& c : {Case{{0xea, 0xea, 0xea, 0xea}, true}, Case{{0xee, 0x00, 0x20, 0xea}, false}}) {
        Ram ram;
        for (size_t i = 0; i < c.code.size(); ++i) ram.mem[0x1000 + i] = c.code[i];
        ram.mem[0x1004] = 0x4c;
        ram.mem[0x1005] = 0x00;
        ram.mem[0x1006] = 0x10;
        Cpu6502 cpu(ram);
        Cpu6502::Registers r;
        r.pc = 0x1000;
        cpu.setRegisters(r);
        VicDmaSchedule s(VicDmaSchedule::kPal, {.sprites = 0x0f, .firstSpriteLine = 100, .lastSpriteLine = 120});
        int stalled = 0, lateWrites = 0;
        for (Cycles cycle(0); cycle < s.cyclesPerFrame(); cycle += Cycles(1)) {
            Rdy rdy = s.rdy(cycle);
            Cpu6502::Cycle done = cpu.step(rdy);
            stalled += done == Cpu6502::Cycle::kStalled;
            if (done == Cpu6502::Cycle::kWrite && rdy != Rdy::kHigh) {
                ++lateWrites;
                EXPECT_EQ(rdy, Rdy::kLowOnBus) << "a write while the VIC-II has the bus";
            }
        }
        if (c.allReads) {
            EXPECT_EQ(stalled, s.baLowPerFrame());
            EXPECT_EQ(lateWrites, 0);
        } else {
            EXPECT_EQ(stalled + lateWrites, s.baLowPerFrame());
            EXPECT_GT(lateWrites, 0);
            EXPECT_GE(stalled, s.aecLowPerFrame());
        }
    }
}

}  // namespace
