#pragma once

#include <cstdint>

#include "link/cable_wiring.h"

// The bus lines as the protocol sees them. A bit reads 1 while its line is asserted (held
// low) by anyone on the bus.
class Cable {
public:
    Cable(uint16_t base, const CableWiring& wiring)
        : _port(base ? portRegister(base, kRegControl) : 0),
          _atnMask(wiring.atnMask()),
          _dataMask(wiring.dataMask()),
          _clockMask(wiring.clockMask()),
          _atnBit(wiring.atnBit),
          _dataBit(wiring.dataBit),
          _clockBit(wiring.clockBit) {}
    virtual ~Cable() = default;

    virtual void setPort(uint16_t base) { _port = portRegister(base, kRegControl); }
    virtual uint8_t getLines(uint8_t mask) = 0;
    virtual void setLines(uint8_t mask, uint8_t bits) = 0;
    // 0 as soon as getLines(`mask`) == `bits`; 1 after one second.
    virtual int waitLines(uint8_t mask, uint8_t bits) = 0;
    // The same with a limit of `us` microseconds.
    virtual int waitLinesFor(uint8_t mask, uint8_t bits, uint32_t us) = 0;
    // 0 as soon as any line of `mask` is asserted; 1 after one second.
    virtual int waitAnyLine(uint8_t mask) = 0;
    virtual void delayUs(uint16_t us) = 0;

    // When the drive looked, for finding out afterwards whether it was too late to see what
    // the other side did. Every line read of a wait is a look, known to lie between the two
    // clock readings (nanoseconds on the cable's clock) around it, so that a stall between
    // a read and its time stamp can only widen what is left open. A wait that finds the
    // lines as wanted leaves the latest time of that look in _seenNs and every line it read
    // in _seenLines; the change came after the look before it, or after _quietUntilNs when
    // that is later (the caller's word that nothing can change sooner): _edgeNs is how long
    // that leaves open. _blindNs is the longest time, counted from _quietUntilNs on, between
    // two looks of the wait that found nothing. watch() starts a stretch: the looks before
    // it do not count; it gives the time the stretch starts.
    virtual uint64_t nowNs() = 0;
    virtual uint64_t watch() = 0;
    uint64_t _quietUntilNs = 0;
    uint64_t _seenNs = 0, _edgeNs = 0, _blindNs = 0;
    uint8_t _seenLines = 0;

    // True while this end holds CLOCK but not DATA and ATN is released: the drive as talker
    // between two bytes, where the listener waits for it without a time-out.
    bool betweenTalkerBytes() { return (_ctrl & (_clockMask | _dataMask)) == _clockMask && getLines(_atnMask) == 0; }

    uint16_t _port;
    uint8_t _ctrl = 0;
    uint8_t _atnMask, _dataMask, _clockMask;
    uint8_t _atnBit, _dataBit, _clockBit;
};
