// The virtual C64's 6502, stepped one cycle at a time: emulated cycles per second of real
// time, bare on RAM and as the C64 steps it (VIC-II DMA, both CIAs ticked every cycle, the
// serial port read through CIA 2), against the real C64's clock.
#include <array>
#include <cstdio>
#include <memory>

#include "bench_util.h"
#include "c64/c64_machine.h"
#include "c64/c64_timing.h"
#include "c64/cia.h"
#include "c64/cpu6502.h"
#include "c64/vic_dma.h"
#include "sim/sim_bus.h"

namespace {

// 64 KiB of RAM, for the bare CPU.
class Ram : public Cpu6502::Bus {
public:
    uint8_t read(uint16_t a) override { return mem[a]; }
    void write(uint16_t a, uint8_t v) override { mem[a] = v; }
    std::array<uint8_t, 65536> mem{};
};

// A bit loop of the kind a fast loader runs, forever: wait on CLOCK in $DD00, take DATA,
// strobe ATN, store the byte through (zp),Y; and the 60 Hz IRQ acknowledged at $DC0D.
void load(std::array<uint8_t, 65536>& mem) {
    const uint8_t loop[] = {
        0xa0, 0x00,        // 1000 LDY #0
        0xa2, 0x08,        // 1002 LDX #8
        0xad, 0x00, 0xdd,  // 1004 LDA $DD00
        0x0a,              // 1007 ASL
        0x66, 0x02,        // 1008 ROR $02
        0x8d, 0x00, 0xdd,  // 100A STA $DD00
        0xca,              // 100D DEX
        0xd0, 0xf4,        // 100E BNE 1004
        0xa5, 0x02,        // 1010 LDA $02
        0x91, 0xfb,        // 1012 STA ($FB),Y
        0xc8,              // 1014 INY
        0xd0, 0xeb,        // 1015 BNE 1002
        0xea, 0xea,        // 1017 NOP, NOP (the page stays: the bytes land in 4000h-40FFh)
        0x4c, 0x02, 0x10,  // 1019 JMP 1002
    };
    for (size_t i = 0; i < sizeof loop; ++i) mem[0x1000 + i] = loop[i];
    const uint8_t irq[] = {0x48, 0xad, 0x0d, 0xdc, 0x68, 0x40};  // PHA, LDA $DC0D, PLA, RTI
    for (size_t i = 0; i < sizeof irq; ++i) mem[0x2000 + i] = irq[i];
    mem[0xfffe] = 0x00;
    mem[0xffff] = 0x20;
    mem[0xfb] = 0x00;
    mem[0xfc] = 0x40;
}

Cpu6502::Registers start() {
    Cpu6502::Registers r;
    r.pc = 0x1000;
    r.p = Cpu6502::kFlagU;
    return r;
}

constexpr uint64_t kCycles = 200'000'000;

double bare() {
    auto ram = std::make_unique<Ram>();
    load(ram->mem);
    Cpu6502 cpu(*ram);
    cpu.setRegisters(start());
    int64_t t0 = nowNs();
    for (uint64_t i = 0; i < kCycles; ++i) cpu.step();
    double rate = static_cast<double>(kCycles) / (static_cast<double>(nowNs() - t0) / 1e9);
    return cpu.jammed() ? 0 : rate;
}

double machine(const VicDmaSchedule& vic, uint16_t latch) {
    auto c64 = std::make_unique<C64Machine>(vic);
    c64->setUpAsKernal(latch);
    load(c64->ram());
    c64->cpu().setRegisters(start());
    uint64_t stalled = 0;
    int64_t t0 = nowNs();
    for (uint64_t i = 0; i < kCycles; ++i) {
        // The drive answers each strobe at once by mirroring ATN on CLOCK.
        const Lines others = c64->pulled().has(Line::Atn) ? Lines() : Lines(Line::Clock);
        stalled += c64->step(others) == Cpu6502::Cycle::kStalled;
    }
    double rate = static_cast<double>(kCycles) / (static_cast<double>(nowNs() - t0) / 1e9);
    return c64->cpu().jammed() || stalled == 0 ? 0 : rate;
}

// A rate of 0: the loop jammed or never met the VIC-II, so no figure is given.
bool report(const char* what, double rate, const C64TimingModel::Clock& clock) {
    if (rate == 0) {
        std::printf("%-52s FAILED: the loop went wrong\n", what);
        return false;
    }
    std::printf("%-52s %7.1f M cycles/s = %6.1f x a real C64 (%s)\n", what, rate / 1e6,
                rate / static_cast<double>(clock.hz), clock.hz == C64TimingModel::kPal.hz ? "PAL" : "NTSC");
    return true;
}

}  // namespace

int main() {
    bool ok = report("bare CPU on RAM, a fast-load bit loop", bare(), C64TimingModel::kPal);
    VicDmaSchedule pal(VicDmaSchedule::kPal, {});
    ok &= report("C64: badlines, 60 Hz IRQ, CIA 2 serial port", machine(pal, Cia::kKernalLatchPal),
                 C64TimingModel::kPal);
    VicDmaSchedule sprites(VicDmaSchedule::kPal, {.sprites = 0xff, .firstSpriteLine = 0, .lastSpriteLine = 311});
    ok &= report("C64: as above with 8 sprites on every line", machine(sprites, Cia::kKernalLatchPal),
                 C64TimingModel::kPal);
    VicDmaSchedule ntsc(VicDmaSchedule::kNtsc, {});
    ok &= report("C64: badlines, 60 Hz IRQ, CIA 2 serial port", machine(ntsc, Cia::kKernalLatchNtsc),
                 C64TimingModel::kNtsc);
    return ok ? 0 : 1;
}
