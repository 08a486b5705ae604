#pragma once

#include <cstdint>

// A 6526 CIA as the C64 uses it while a loader runs: the two ports with their data-direction
// registers, timers A and B counting clock cycles (B also A's underflows), and the interrupt
// control register with its mask. One tick() is one clock cycle. The serial shift register
// and the time-of-day clock are not modelled: their registers read 0 and every access to
// them is counted in unmodelledAccesses(), so a caller can show that nothing relied on them.
//
// Timer timing: a running timer counts down once a cycle from its latch to 0 and reloads on
// the next cycle, so it underflows every latch + 1 cycles; the underflow sets its interrupt
// flag and, when unmasked, pulls IRQ in that same cycle. A started timer counts from the
// cycle after the write to its control register.
class Cia {
public:
    enum Register : uint8_t {
        kPra = 0x0, kPrb = 0x1, kDdra = 0x2, kDdrb = 0x3,
        kTaLo = 0x4, kTaHi = 0x5, kTbLo = 0x6, kTbHi = 0x7,
        kTod10ths = 0x8, kTodSec = 0x9, kTodMin = 0xa, kTodHr = 0xb, kSdr = 0xc,
        kIcr = 0xd, kCra = 0xe, kCrb = 0xf,
    };
    enum Interrupt : uint8_t { kIntTimerA = 0x01, kIntTimerB = 0x02 };

    // The latch the KERNAL sets in CIA 1's timer A for its 60 Hz interrupt.
    static constexpr uint16_t kKernalLatchPal = 0x4025;
    static constexpr uint16_t kKernalLatchNtsc = 0x4295;

    // `reg` is taken modulo 16, as the chip decodes only four address lines.
    uint8_t read(uint8_t reg);
    void write(uint8_t reg, uint8_t value);
    void tick();

    // The IRQ output (true: pulled).
    bool irq() const { return (_icr & _mask) != 0; }

    // Pin levels: an output pin gives its register bit, an input pin is pulled up to 1.
    uint8_t portAPins() const { return static_cast<uint8_t>(_pra | ~_ddra); }
    uint8_t portBPins() const { return static_cast<uint8_t>(_prb | ~_ddrb); }
    // What the outside pulls on the pins (a 0 bit holds the pin low; 0xff: nothing).
    void setPortAInput(uint8_t levels) { _inA = levels; }
    void setPortBInput(uint8_t levels) { _inB = levels; }

    uint16_t timerA() const { return _a.counter; }
    unsigned unmodelledAccesses() const { return _unmodelled; }

private:
    struct Timer {
        uint16_t latch = 0xffff;
        uint16_t counter = 0xffff;
        uint8_t control = 0;
        bool starting = false;  // started this cycle: counts from the next one
    };
    // Counts one pulse; true on an underflow.
    static bool count(Timer& t);
    static void writeControl(Timer& t, uint8_t value);
    static void writeHigh(Timer& t, uint8_t value);

    uint8_t _pra = 0, _prb = 0, _ddra = 0, _ddrb = 0;
    uint8_t _inA = 0xff, _inB = 0xff;
    Timer _a, _b;
    uint8_t _icr = 0;
    uint8_t _mask = 0;
    unsigned _unmodelled = 0;
};
