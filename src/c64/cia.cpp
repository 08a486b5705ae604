#include "c64/cia.h"

namespace {
constexpr uint8_t kStart = 0x01;
constexpr uint8_t kOneShot = 0x08;
constexpr uint8_t kForceLoad = 0x10;  // a strobe: it never reads back
constexpr uint8_t kCntA = 0x20;       // timer A counts CNT edges: nothing drives CNT here
constexpr uint8_t kModeB = 0x60;      // timer B: 00 cycles, 01 CNT, 1x A's underflows (CNT pulled high)
constexpr uint8_t kModeBCycles = 0x00;
constexpr uint8_t kModeBCnt = 0x20;
}  // namespace

bool Cia::count(Timer& t) {
    if (t.counter == 0) {
        t.counter = t.latch;
        if (t.control & kOneShot) t.control &= static_cast<uint8_t>(~kStart);
        return true;
    }
    --t.counter;
    return false;
}

void Cia::writeControl(Timer& t, uint8_t value) {
    if (value & kForceLoad) t.counter = t.latch;
    t.starting = (value & kStart) && !(t.control & kStart);
    t.control = static_cast<uint8_t>(value & ~kForceLoad);
}

void Cia::writeHigh(Timer& t, uint8_t value) {
    t.latch = static_cast<uint16_t>((t.latch & 0x00ff) | value << 8);
    if (!(t.control & kStart)) t.counter = t.latch;
}

void Cia::tick() {
    bool underflowA = false;
    if ((_a.control & kStart) && !(_a.control & kCntA)) {
        if (_a.starting)
            _a.starting = false;
        else
            underflowA = count(_a);
    }
    if (underflowA) _icr |= kIntTimerA;
    if (_b.control & kStart) {
        uint8_t mode = _b.control & kModeB;
        if (_b.starting) {
            _b.starting = false;
        } else if ((mode == kModeBCycles || (mode != kModeBCnt && underflowA)) && count(_b)) {
            _icr |= kIntTimerB;
        }
    }
}

uint8_t Cia::read(uint8_t reg) {
    switch (reg & 0x0f) {
    case kPra: return portAPins() & _inA;
    case kPrb: return portBPins() & _inB;
    case kDdra: return _ddra;
    case kDdrb: return _ddrb;
    case kTaLo: return static_cast<uint8_t>(_a.counter);
    case kTaHi: return static_cast<uint8_t>(_a.counter >> 8);
    case kTbLo: return static_cast<uint8_t>(_b.counter);
    case kTbHi: return static_cast<uint8_t>(_b.counter >> 8);
    case kIcr: {
        // Reading tells and clears every flag, and lets IRQ go.
        uint8_t value = static_cast<uint8_t>(_icr | (irq() ? 0x80 : 0));
        _icr = 0;
        return value;
    }
    case kCra: return _a.control;
    case kCrb: return _b.control;
    default:
        ++_unmodelled;
        return 0;
    }
}

void Cia::write(uint8_t reg, uint8_t value) {
    switch (reg & 0x0f) {
    case kPra: _pra = value; break;
    case kPrb: _prb = value; break;
    case kDdra: _ddra = value; break;
    case kDdrb: _ddrb = value; break;
    case kTaLo: _a.latch = static_cast<uint16_t>((_a.latch & 0xff00) | value); break;
    case kTaHi: writeHigh(_a, value); break;
    case kTbLo: _b.latch = static_cast<uint16_t>((_b.latch & 0xff00) | value); break;
    case kTbHi: writeHigh(_b, value); break;
    case kIcr:
        // Bit 7 says whether the other set bits are set in the mask or cleared from it.
        if (value & 0x80)
            _mask |= value & 0x1f;
        else
            _mask &= static_cast<uint8_t>(~value);
        break;
    case kCra: writeControl(_a, value); break;
    case kCrb: writeControl(_b, value); break;
    default: ++_unmodelled; break;
    }
}
