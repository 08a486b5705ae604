#include "c64/c64_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "acme_support.h"
#include "c64/cia.h"
#include "c64/vic_dma.h"
#include "sim/sim_bus.h"

namespace {

// The other side: on each change of ATN it puts the next bit (lowest first) on DATA after a
// delay, and a delay later mirrors ATN on CLOCK. Now and then it stalls for thousands of cycles.
class StrobeAnswer {
public:
    StrobeAnswer(const std::vector<uint8_t>& bytes, unsigned seed) : _bytes(bytes), _rng(seed) {}

    void tick(uint64_t now, Lines c64Pulled) {
        bool atn = c64Pulled.has(Line::Atn);
        if (atn != _atn) {
            _atn = atn;
            size_t bit = _bits++;
            _bit = bit / 8 < _bytes.size() && ((_bytes[bit / 8] >> (bit % 8)) & 1);
            _dataAt = now + delay();
            _clockAt = _dataAt + 1 + delay();
        }
        if (now == _dataAt) _pulled = _bit ? _pulled & ~Line::Data : _pulled | Line::Data;
        if (now == _clockAt) _pulled = _atn ? _pulled & ~Line::Clock : _pulled | Line::Clock;
    }
    Lines pulled() const { return _pulled; }
    size_t bits() const { return _bits; }

private:
    uint64_t delay() {
        if (_rng() % 64 == 0) return 1000 + _rng() % 20000;
        return _rng() % 40;
    }

    std::vector<uint8_t> _bytes;
    std::mt19937 _rng;
    bool _atn = false;
    bool _bit = false;
    size_t _bits = 0;
    uint64_t _dataAt = UINT64_MAX, _clockAt = UINT64_MAX;
    Lines _pulled = Line::Clock;  // ATN released: CLOCK held
};

// Receives 200 bytes into 4000h, then sets 03h to FFh. The 60 Hz IRQ counts itself in 04h.
const char* kReceiver = R"(
        * = $1000
        cli
        ldy #0
byte    ldx #4
pair    lda #$0b
        sta $dd00
-       lda $dd00
        asl
        bpl -
        ror $02
        lda #$03
        sta $dd00
-       lda $dd00
        asl
        bmi -
        ror $02
        dex
        bne pair
        lda $02
        sta $4000,y
        iny
        cpy #200
        bne byte
        lda #$ff
        sta $03
        jmp *

        * = $2000
        pha
        inc $04
        lda $dc0d
        pla
        rti
)";

// The 6502, CIA 2's serial port and the VIC-II's DMA together: a bit loop in which the C64
// strobes ATN for each bit and waits, without a time limit, for the other side to mirror it on
// CLOCK with the bit on DATA. Whatever the other side's delays and whatever the VIC-II takes,
// every byte must arrive exact.
TEST(C64Machine, AnAtnStrobedBitLoopGetsEveryByteWhateverTheDelaysAndTheDma) {
    TempDir dir;
    std::vector<uint8_t> code = assembleWithAcme(dir, kReceiver);
    ASSERT_FALSE(code.empty());
    struct Case {
        const char* what;
        VicDmaSchedule::Standard standard;
        uint16_t latch;
        uint8_t sprites;
        unsigned seed;
    };
    const Case cases[] = {
        {"PAL, badlines", VicDmaSchedule::kPal, Cia::kKernalLatchPal, 0x00, 1},
        {"PAL, badlines and 8 sprites on every line", VicDmaSchedule::kPal, Cia::kKernalLatchPal, 0xff, 2},
        {"NTSC, badlines and 8 sprites on every line", VicDmaSchedule::kNtsc, Cia::kKernalLatchNtsc, 0xff, 3},
    };
    for (const Case& c : cases) {
        VicDmaSchedule vic(c.standard, {.sprites = c.sprites, .firstSpriteLine = 0,
                                        .lastSpriteLine = c.standard.linesPerFrame - 1});
        C64Machine c64(vic);
        c64.setUpAsKernal(c.latch);
        c64.load(0x1000, code);
        c64.load(0xfffe, {0x00, 0x20});
        std::vector<uint8_t> sent(200);
        std::mt19937 rng(c.seed);
        for (uint8_t& b : sent) b = static_cast<uint8_t>(rng());
        StrobeAnswer drive(sent, c.seed);
        Cpu6502::Registers r;
        r.pc = 0x1000;
        c64.cpu().setRegisters(r);
        std::array<uint8_t, 65536>& mem = c64.ram();
        uint64_t stalled = 0, cycle = 0;
        for (; cycle < 100'000'000 && mem[0x03] != 0xff && !c64.cpu().jammed(); ++cycle) {
            drive.tick(cycle, c64.pulled());
            stalled += c64.step(drive.pulled()) == Cpu6502::Cycle::kStalled;
        }
        ASSERT_EQ(mem[0x03], 0xff) << c.what << ": not done after " << cycle << " cycles";
        EXPECT_EQ(std::vector<uint8_t>(mem.begin() + 0x4000, mem.begin() + 0x4000 + 200), sent) << c.what;
        EXPECT_EQ(drive.bits(), 200u * 8u) << c.what << ": one strobe a bit";
        // The loop ran long enough for the IRQ and the DMA to cut into it.
        EXPECT_GT(mem[0x04], 1) << c.what;
        EXPECT_GT(stalled, cycle / 25) << c.what;  // badlines alone take 5.5 % of the cycles
        EXPECT_EQ(c64.unmodelledIo(), 0u) << c.what;
    }
}

TEST(C64Machine, MapsTheCiasAndCountsWhatItDoesNotModel) {
    C64Machine c64(VicDmaSchedule(VicDmaSchedule::kPal, {.screenOn = false}));
    // STA $DD05 (CIA 2 timer A high: loads the stopped timer), LDA #$0B, STA $D011 (the
    // VIC-II: not modelled), STA $DC10 (CIA 1 again, registers repeat every 16 bytes).
    c64.load(0x1000, {0xa9, 0x12, 0x8d, 0x05, 0xdd, 0xa9, 0x0b, 0x8d, 0x11, 0xd0, 0x8d, 0x1d, 0xdc, 0xea});
    Cpu6502::Registers r;
    r.pc = 0x1000;
    c64.cpu().setRegisters(r);
    for (int i = 0; i < 2 + 4 + 2 + 4 + 4; ++i) c64.step(Lines());
    EXPECT_EQ(c64.cia2().timerA() >> 8, 0x12);
    EXPECT_EQ(c64.ram()[0xdd05], 0);
    EXPECT_EQ(c64.ram()[0xd011], 0x0b);
    EXPECT_EQ(c64.unmodelledIo(), 1u);
    EXPECT_EQ(c64.cpu().registers().pc, 0x100d);

    // At power-on port A is all inputs, pulled up: every line pulled.
    EXPECT_EQ(c64.pulled(), Line::Atn | Line::Clock | Line::Data);
    c64.setUpAsKernal(Cia::kKernalLatchNtsc);
    EXPECT_EQ(c64.pulled(), Lines());
}

}  // namespace
