#include "c64/c64_machine.h"

#include "c64/cia_serial.h"

C64Machine::C64Machine(const VicDmaSchedule& vic) : _cpu(*this), _vic(vic) {}

void C64Machine::setUpAsKernal(uint16_t latch) {
    _cia2.write(Cia::kPra, 0x07);
    _cia2.write(Cia::kDdra, 0x3f);
    _cia1.write(Cia::kTaLo, static_cast<uint8_t>(latch));
    _cia1.write(Cia::kTaHi, static_cast<uint8_t>(latch >> 8));
    _cia1.write(Cia::kIcr, 0x81);
    _cia1.write(Cia::kCra, 0x11);
}

Cpu6502::Cycle C64Machine::step(Lines pulledByOthers) {
    _cia2.setPortAInput(util_ciaSerialInput(pulledByOthers | pulled()));
    _cpu.setIrq(_cia1.irq());
    _cpu.setNmi(_cia2.irq());
    Cpu6502::Cycle done = _cpu.step(_vic.rdy(_now));
    _cia1.tick();
    _cia2.tick();
    _now += Cycles(1);
    return done;
}

Lines C64Machine::pulled() const { return util_ciaSerialPulled(_cia2.portAPins()); }

void C64Machine::load(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) _ram[at++] = b;
}

void C64Machine::loadRom(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        _romPage[at >> 8] = true;
        _rom[at++] = b;
    }
}

int C64Machine::decode(uint16_t address) {
    if (address < 0xd000 || address >= 0xe000) return 0;
    if ((address & 0xff00) == 0xdc00) return 1;
    if ((address & 0xff00) == 0xdd00) return 2;
    ++_unmodelled;
    return 0;
}

uint8_t C64Machine::read(uint16_t address) {
    switch (decode(address)) {
    case 1: return _cia1.read(static_cast<uint8_t>(address));
    case 2: return _cia2.read(static_cast<uint8_t>(address));
    default: break;
    }
    if (_romPage[address >> 8]) {
        // LORAM and HIRAM (bits 0 and 1 of the port) bank in BASIC; HIRAM alone the KERNAL.
        const uint8_t banks = _ram[1] & 3;
        if (address >= 0xe000 ? (banks & 2) != 0 : banks == 3) return _rom[address];
    }
    return _ram[address];
}

void C64Machine::write(uint16_t address, uint8_t value) {
    switch (decode(address)) {
    case 1: _cia1.write(static_cast<uint8_t>(address), value); break;
    case 2: _cia2.write(static_cast<uint8_t>(address), value); break;
    default: _ram[address] = value; break;
    }
}
