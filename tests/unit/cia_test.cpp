#include "c64/cia.h"

#include <gtest/gtest.h>

#include <vector>

#include "c64/c64_timing.h"
#include "c64/cia_serial.h"

namespace {

// CIA 1's timer A set up as the KERNAL does it: latch, IRQ on underflow, continuous.
void startKernalTimer(Cia& cia, uint16_t latch) {
    cia.write(Cia::kTaLo, static_cast<uint8_t>(latch));
    cia.write(Cia::kTaHi, static_cast<uint8_t>(latch >> 8));
    cia.write(Cia::kIcr, 0x81);
    cia.write(Cia::kCra, 0x11);
}

TEST(Cia, KernalTimerInterruptsSixtyTimesASecond) {
    struct Case {
        C64TimingModel::Clock clock;
        uint16_t latch;
    };
    for (const Case& c : {Case{C64TimingModel::kPal, Cia::kKernalLatchPal}, Case{C64TimingModel::kNtsc, Cia::kKernalLatchNtsc}}) {
        Cia cia;
        startKernalTimer(cia, c.latch);
        std::vector<uint64_t> at;
        for (uint64_t cycle = 0; cycle < c.clock.hz; ++cycle) {
            cia.tick();
            if (cia.irq()) {
                at.push_back(cycle);
                // The handler's read tells the timer and lets the line go.
                EXPECT_EQ(cia.read(Cia::kIcr), 0x81);
                EXPECT_FALSE(cia.irq());
            }
        }
        ASSERT_GE(at.size(), 2u);
        for (size_t i = 1; i < at.size(); ++i) ASSERT_EQ(at[i] - at[i - 1], c.latch + 1u);
        double hz = static_cast<double>(c.clock.hz) / (c.latch + 1);
        EXPECT_NEAR(hz, 60.0, 0.05);
        EXPECT_EQ(at.size(), static_cast<size_t>(c.clock.hz / (c.latch + 1u)));
    }
}

TEST(Cia, InterruptControlMasksButStillTells) {
    Cia cia;
    cia.write(Cia::kTaLo, 2);
    cia.write(Cia::kTaHi, 0);
    cia.write(Cia::kCra, 0x01);
    for (int i = 0; i < 4; ++i) cia.tick();  // start cycle, 2, 1, 0, then underflow
    EXPECT_FALSE(cia.irq()) << "masked";
    cia.tick();
    EXPECT_FALSE(cia.irq());
    EXPECT_EQ(cia.read(Cia::kIcr), Cia::kIntTimerA) << "the flag without bit 7";
    EXPECT_EQ(cia.read(Cia::kIcr), 0) << "reading cleared it";
    for (int i = 0; i < 3; ++i) cia.tick();
    cia.write(Cia::kIcr, 0x81);  // unmasking a pending flag pulls IRQ
    EXPECT_TRUE(cia.irq());
    cia.write(Cia::kIcr, 0x01);  // bit 7 clear: clears the mask bit
    EXPECT_FALSE(cia.irq());
    EXPECT_EQ(cia.read(Cia::kIcr), Cia::kIntTimerA);
}

TEST(Cia, TimersLoadStopAndChain) {
    // Writing the high latch loads a stopped timer, not a running one.
    Cia cia;
    cia.write(Cia::kTaLo, 0x34);
    cia.write(Cia::kTaHi, 0x12);
    EXPECT_EQ(cia.timerA(), 0x1234);
    cia.write(Cia::kCra, 0x01);
    cia.tick();
    EXPECT_EQ(cia.timerA(), 0x1234) << "counts from the cycle after the start";
    cia.tick();
    EXPECT_EQ(cia.timerA(), 0x1233);
    EXPECT_EQ(cia.read(Cia::kTaLo), 0x33);
    EXPECT_EQ(cia.read(Cia::kTaHi), 0x12);
    cia.write(Cia::kTaHi, 0x20);
    EXPECT_EQ(cia.timerA(), 0x1233);
    cia.write(Cia::kCra, 0x11);  // force load: the strobe never reads back
    EXPECT_EQ(cia.timerA(), 0x2034);
    EXPECT_EQ(cia.read(Cia::kCra), 0x01);

    // One-shot: one underflow, then stopped at the latch. Timer B counts A's underflows.
    Cia chain;
    chain.write(Cia::kTaLo, 4);
    chain.write(Cia::kTaHi, 0);
    chain.write(Cia::kTbLo, 2);
    chain.write(Cia::kTbHi, 0);
    chain.write(Cia::kIcr, 0x82);
    chain.write(Cia::kCrb, 0x41);
    chain.write(Cia::kCra, 0x01);
    int cycles = 0;
    while (!chain.irq() && cycles < 100) {
        chain.tick();
        ++cycles;
    }
    // B underflows on A's third underflow: A's start cycle, then 3 periods of 5.
    EXPECT_EQ(cycles, 1 + 3 * 5);
    chain.write(Cia::kCra, 0x09);
    for (int i = 0; i < 20; ++i) chain.tick();
    EXPECT_EQ(chain.read(Cia::kCra) & 0x01, 0) << "one-shot stopped itself";
    EXPECT_EQ(chain.timerA(), 4);

    // Counting CNT: nothing drives it, so the timer stands.
    Cia cnt;
    cnt.write(Cia::kTaLo, 1);
    cnt.write(Cia::kTaHi, 0);
    cnt.write(Cia::kCra, 0x21);
    for (int i = 0; i < 10; ++i) cnt.tick();
    EXPECT_EQ(cnt.timerA(), 1);
}

TEST(Cia, PortAOfCia2DrivesAndReadsTheSerialBus) {
    Cia cia;
    cia.write(Cia::kDdra, 0x3f);  // as the KERNAL sets it: bits 0-5 out, 6-7 in
    struct Case {
        uint8_t pra;
        Lines pulled;
    };
    for (const Case& c : {Case{0x00, Lines()}, Case{0x08, Line::Atn}, Case{0x10, Line::Clock}, Case{0x20, Line::Data},
                          Case{0x3b, Line::Atn | Line::Clock | Line::Data}, Case{0xc7, Lines()}}) {
        cia.write(Cia::kPra, c.pra);
        EXPECT_EQ(util_ciaSerialPulled(cia.portAPins()), c.pulled) << int(c.pra);
    }
    // A pin switched to input is pulled up, and its inverter pulls the line.
    cia.write(Cia::kPra, 0x00);
    cia.write(Cia::kDdra, 0x1f);
    EXPECT_EQ(util_ciaSerialPulled(cia.portAPins()), Line::Data);
    cia.write(Cia::kDdra, 0x3f);

    // The in bits read the lines, 1 released; the out bits read back what was written.
    cia.write(Cia::kPra, 0x13);
    for (Lines lines : {Lines(), Lines(Line::Clock), Lines(Line::Data), Line::Clock | Line::Data, Lines(Line::Atn)}) {
        cia.setPortAInput(util_ciaSerialInput(lines));
        uint8_t value = cia.read(Cia::kPra);
        EXPECT_EQ(value & 0x3f, 0x13);
        EXPECT_EQ((value & 0x40) != 0, !lines.has(Line::Clock)) << int(lines.bits());
        EXPECT_EQ((value & 0x80) != 0, !lines.has(Line::Data)) << int(lines.bits());
    }
    EXPECT_EQ(cia.read(Cia::kDdra), 0x3f);
}

TEST(Cia, AccessesToWhatIsNotModelledAreCounted) {
    Cia cia;
    EXPECT_EQ(cia.unmodelledAccesses(), 0u);
    cia.read(Cia::kPra);
    cia.write(Cia::kIcr, 0x7f);
    cia.read(Cia::kCrb);
    EXPECT_EQ(cia.unmodelledAccesses(), 0u);
    cia.read(Cia::kTod10ths);
    cia.write(Cia::kSdr, 1);
    cia.read(0x1b);  // a mirror of the time-of-day hours
    EXPECT_EQ(cia.unmodelledAccesses(), 3u);
}

}  // namespace
