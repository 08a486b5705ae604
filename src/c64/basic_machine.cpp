#include "c64/basic_machine.h"

#include <cstddef>

#include "c64/cia.h"

namespace {

// The KERNAL's vectors at 0300h-0333h as it sets them.
constexpr uint8_t kVectors[] = {
    0x8b, 0xe3, 0x83, 0xa4, 0x7c, 0xa5, 0x1a, 0xa7, 0xe4, 0xa7, 0x86, 0xae, 0x00, 0x00, 0x00, 0x00, 0x4c, 0x48, 0xb2,
    0x00, 0x31, 0xea, 0x66, 0xfe, 0x47, 0xfe, 0x4a, 0xf3, 0x91, 0xf2, 0x0e, 0xf2, 0x50, 0xf2, 0x33, 0xf3, 0x57, 0xf1,
    0xca, 0xf1, 0xed, 0xf6, 0x3e, 0xf1, 0x2f, 0xf3, 0x66, 0xfe, 0xa5, 0xf4, 0xed, 0xf5,
};

struct StandIn {
    uint16_t at;
    std::vector<uint8_t> code;
};
const StandIn kStandIns[] = {
    {0xff48, {0x48, 0x8a, 0x48, 0x98, 0x48, 0x6c, 0x14, 0x03}},        // PHA TXA PHA TYA PHA JMP (0314)
    {0xea31, {0xad, 0x0d, 0xdc, 0x68, 0xa8, 0x68, 0xaa, 0x68, 0x40}},  // LDA DC0D PLA TAY PLA TAX PLA RTI
    {0xfe47, {0x40}},                                                  // RTI
    {0xa533, {0x60}},                                                  // RTS
    {BasicMachine::kReady, {0x4c, 0x74, 0xa4}},                        // JMP * (never reached)
    {BasicMachine::kErrorHandler, {0x4c, 0x8b, 0xe3}},
    {0xfffa, {0x47, 0xfe, 0x00, 0x00, 0x48, 0xff}},  // NMI, reset, IRQ
};

VicDmaSchedule::Options vicOptions(const C64TimingModel& timing) {
    VicDmaSchedule::Options o;
    o.screenOn = timing.stallCycles() > 0;
    o.sprites = static_cast<uint8_t>((1u << timing.sprites()) - 1);
    o.firstSpriteLine = 0;
    o.lastSpriteLine = timing.clock().linesPerFrame - 1;
    return o;
}

}  // namespace

BasicMachine::BasicMachine(const C64TimingModel& timing, uint8_t ramFill)
    : _vic(timing.clock().cyclesPerLine == VicDmaSchedule::kNtsc.cyclesPerLine ? VicDmaSchedule::kNtsc
                                                                               : VicDmaSchedule::kPal,
           vicOptions(timing)),
      _machine(_vic) {
    auto& ram = _machine.ram();
    ram.fill(ramFill);
    ram[0x00] = 0x2f;
    ram[0x01] = 0x37;
    ram[0x2b] = static_cast<uint8_t>(kBasicStart);
    ram[0x2c] = static_cast<uint8_t>(kBasicStart >> 8);
    ram[kStkey] = 0xff;
    for (size_t i = 0; i < sizeof kVectors; ++i) ram[0x300 + i] = kVectors[i];
    for (const StandIn& s : kStandIns) _machine.loadRom(s.at, s.code);
    const bool ntsc = timing.clock().cyclesPerLine == VicDmaSchedule::kNtsc.cyclesPerLine;
    _machine.setUpAsKernal(ntsc ? Cia::kKernalLatchNtsc : Cia::kKernalLatchPal);
}

void BasicMachine::load(uint16_t at, const std::vector<uint8_t>& bytes) {
    _machine.load(at, bytes);
    const uint16_t end = static_cast<uint16_t>(at + bytes.size());
    // What LOAD leaves: its end in EAL and, from BASIC, in VARTAB.
    for (uint16_t p : {uint16_t{0xae}, uint16_t{0x2d}}) {
        _machine.ram()[p] = static_cast<uint8_t>(end);
        _machine.ram()[p + 1] = static_cast<uint8_t>(end >> 8);
    }
}

void BasicMachine::start(uint16_t pc) {
    Cpu6502::Registers r;
    r.s = 0xf6;
    r.p = Cpu6502::kFlagU;  // BASIC's idle loop runs with interrupts on
    r.pc = pc;
    _machine.cpu().setRegisters(r);
    _end = End::kRunning;
}

void BasicMachine::step(Lines pulledByOthers) {
    if (_machine.step(pulledByOthers) == Cpu6502::Cycle::kJammed) {
        _end = End::kJammed;
        return;
    }
    Cpu6502& cpu = _machine.cpu();
    if (!cpu.atInstructionStart()) return;
    if (cpu.registers().pc == kReady) _end = End::kReady;
    if (cpu.registers().pc == kErrorHandler) {
        _end = End::kError;
        _error = cpu.registers().x;
    }
}

uint16_t BasicMachine::word(uint16_t at) const {
    return static_cast<uint16_t>(_machine.ram()[at] | _machine.ram()[at + 1] << 8);
}
