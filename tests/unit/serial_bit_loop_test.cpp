// The 6502, CIA 2's serial port and the VIC-II's DMA together: a bit loop in which the C64
// strobes ATN for each bit and waits, without a time limit, for the other side to mirror it on
// CLOCK with the bit on DATA. Whatever the other side's delays and whatever the VIC-II takes,
// every byte must arrive exact.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "acme_support.h"
#include "c64/cia.h"
#include "c64/cia_serial.h"
#include "c64/cpu6502.h"
#include "c64/vic_dma.h"

namespace {

// RAM with CIA 1 at DC00h and CIA 2 at DD00h.
class C64Bus : public Cpu6502::Bus {
public:
    uint8_t read(uint16_t a) override {
        if ((a & 0xfe00) == 0xdc00) return ((a & 0x100) ? cia2 : cia1).read(static_cast<uint8_t>(a));
        return mem[a];
    }
    void write(uint16_t a, uint8_t v) override {
        if ((a & 0xfe00) == 0xdc00)
            ((a & 0x100) ? cia2 : cia1).write(static_cast<uint8_t>(a), v);
        else
            mem[a] = v;
    }
    std::array<uint8_t, 65536> mem{};
    Cia cia1, cia2;
};

// The other side: on each change of ATN it puts the next bit (lowest first) on DATA after a
// delay, and a delay later mirrors ATN on CLOCK. Now and then it stalls for thousands of cycles.
class StrobeAnswer {
public:
    StrobeAnswer(const std::vector<uint8_t>& bytes, unsigned seed) : _bytes(bytes), _rng(seed) {}

    void tick(uint64_t now, uint8_t c64Pulled) {
        bool atn = c64Pulled & kLineAtn;
        if (atn != _atn) {
            _atn = atn;
            size_t bit = _bits++;
            _bit = bit / 8 < _bytes.size() && ((_bytes[bit / 8] >> (bit % 8)) & 1);
            _dataAt = now + delay();
            _clockAt = _dataAt + 1 + delay();
        }
        if (now == _dataAt) _pulled = static_cast<uint8_t>(_bit ? _pulled & ~kLineData : _pulled | kLineData);
        if (now == _clockAt) _pulled = static_cast<uint8_t>(_atn ? _pulled & ~kLineClock : _pulled | kLineClock);
    }
    uint8_t pulled() const { return _pulled; }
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
    uint8_t _pulled = kLineClock;  // ATN released: CLOCK held
};

// Receives 200 bytes into 4000h, then sets 03h to FFh. The 60 Hz IRQ counts itself in 04h.
const char* kReceiver = R"(
        * = $1000
        lda #$03
        sta $dd00
        lda #$3f
        sta $dd02
        lda #$25
        sta $dc04
        lda #$40
        sta $dc05
        lda #$81
        sta $dc0d
        lda #$11
        sta $dc0e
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

TEST(SerialBitLoop, EveryByteArrivesWhateverTheDelaysAndTheDma) {
    TempDir dir;
    std::vector<uint8_t> code = assembleWithAcme(dir, kReceiver);
    ASSERT_FALSE(code.empty());
    struct Case {
        const char* what;
        VicDmaSchedule::Standard standard;
        uint8_t sprites;
        unsigned seed;
    };
    const Case cases[] = {
        {"PAL, badlines", VicDmaSchedule::kPal, 0x00, 1},
        {"PAL, badlines and 8 sprites on every line", VicDmaSchedule::kPal, 0xff, 2},
        {"NTSC, badlines and 8 sprites on every line", VicDmaSchedule::kNtsc, 0xff, 3},
    };
    for (const Case& c : cases) {
        C64Bus bus;
        for (size_t i = 0; i < code.size(); ++i) bus.mem[0x1000 + i] = code[i];
        bus.mem[0xfffe] = 0x00;
        bus.mem[0xffff] = 0x20;
        // CIA 2 as the KERNAL leaves it: no line pulled.
        bus.cia2.write(Cia::kPra, 0x07);
        bus.cia2.write(Cia::kDdra, 0x3f);
        std::vector<uint8_t> sent(200);
        std::mt19937 rng(c.seed);
        for (uint8_t& b : sent) b = static_cast<uint8_t>(rng());
        StrobeAnswer drive(sent, c.seed);
        VicDmaSchedule vic(c.standard, {.sprites = c.sprites, .firstSpriteLine = 0,
                                        .lastSpriteLine = c.standard.linesPerFrame - 1});
        Cpu6502 cpu(bus);
        Cpu6502::Registers r;
        r.pc = 0x1000;
        cpu.setRegisters(r);
        uint64_t stalled = 0, cycle = 0;
        for (; cycle < 100'000'000 && bus.mem[0x03] != 0xff && !cpu.jammed(); ++cycle) {
            uint8_t c64 = util_ciaSerialPulled(bus.cia2.portAPins());
            drive.tick(cycle, c64);
            bus.cia2.setPortAInput(util_ciaSerialInput(c64 | drive.pulled()));
            cpu.setIrq(bus.cia1.irq());
            stalled += cpu.step(vic.rdy(Cycles(cycle))) == Cpu6502::Cycle::kStalled;
            bus.cia1.tick();
            bus.cia2.tick();
        }
        ASSERT_EQ(bus.mem[0x03], 0xff) << c.what << ": not done after " << cycle << " cycles";
        EXPECT_EQ(std::vector<uint8_t>(bus.mem.begin() + 0x4000, bus.mem.begin() + 0x4000 + 200), sent) << c.what;
        EXPECT_EQ(drive.bits(), 200u * 8u) << c.what << ": one strobe a bit";
        // The loop ran long enough for the IRQ and the DMA to cut into it.
        EXPECT_GT(bus.mem[0x04], 1) << c.what;
        EXPECT_GT(stalled, cycle / 25) << c.what;  // badlines alone take 5.5 % of the cycles
    }
}

}  // namespace
