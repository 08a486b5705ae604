#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/bus_lines.h"
#include "link/cable_wiring.h"

// The bus lines as the protocol sees them: a line reads as asserted while anyone on the bus
// holds it low. Which port bit carries which line stays in here.
class Cable {
public:
    Cable(uint16_t base, const CableWiring& wiring)
        : _port(base ? portRegister(base, kRegControl) : 0),
          _atnMask(wiring.atnMask()),
          _dataMask(wiring.dataMask()),
          _clockMask(wiring.clockMask()) {
        for (uint8_t bits = 0; bits < _portBits.size(); ++bits) {
            const Lines lines = Lines::fromBits(bits);
            _portBits[bits] = static_cast<uint8_t>((lines.has(Line::Atn) ? _atnMask : 0) |
                                                   (lines.has(Line::Clock) ? _clockMask : 0) |
                                                   (lines.has(Line::Data) ? _dataMask : 0));
        }
        for (size_t port = 0; port < _linesOf.size(); ++port)
            _linesOf[port] = (port & _atnMask ? Lines(Line::Atn) : Lines()) |
                             (port & _clockMask ? Lines(Line::Clock) : Lines()) |
                             (port & _dataMask ? Lines(Line::Data) : Lines());
    }
    virtual ~Cable() = default;

    virtual void setPort(uint16_t base) { _port = portRegister(base, kRegControl); }
    // The lines of `mask` that are asserted.
    virtual Lines getLines(Lines mask) = 0;
    // This end holds the lines of `mask` that are in `asserted` and lets go of the others.
    virtual void setLines(Lines mask, Lines asserted) = 0;
    // 0 as soon as getLines(`mask`) == `asserted`; 1 after one second.
    virtual int waitLines(Lines mask, Lines asserted) = 0;
    // The same with a limit of `us` microseconds.
    virtual int waitLinesFor(Lines mask, Lines asserted, uint32_t us) = 0;
    // 0 as soon as any line of `mask` is asserted; 1 after one second.
    virtual int waitAnyLine(Lines mask) = 0;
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
    Lines _seenLines;

    // True while this end holds CLOCK but not DATA and ATN is released: the drive as talker
    // between two bytes, where the listener waits for it without a time-out.
    bool betweenTalkerBytes() { return (_ctrl & (_clockMask | _dataMask)) == _clockMask && !getLines(Line::Atn); }

    uint16_t _port;
    uint8_t _ctrl = 0;  // the control register as last written

protected:
    // The port bits of `lines`, and the lines of port bits.
    uint8_t portBits(Lines lines) const { return _portBits[lines.bits()]; }
    Lines linesOf(uint8_t port) const { return _linesOf[port]; }

    uint8_t _atnMask, _dataMask, _clockMask;

private:
    // Both ways looked up: a line read or write is on the drive's every handshake step.
    std::array<uint8_t, 8> _portBits{};  // by Lines::bits()
    std::array<Lines, 256> _linesOf{};   // by port bits
};
