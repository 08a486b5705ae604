#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/bus_lines.h"
#include "link/cable_wiring.h"
#include "link/line_look.h"
#include "misc/time_count.h"

// The bus lines as the protocol sees them: a line reads as asserted while anyone on the bus
// holds it low. Which port bit carries which line stays in here. A wait keeps nothing: what
// it saw comes back as a Look, and the stretch of looks it belongs to is the caller's Watch.
class Cable {
public:
    // The limit of a wait for the other side that has none of its own.
    static constexpr Nanoseconds kWaitLimit = Nanoseconds(1'000'000'000);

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

    // The lines of `mask` that are asserted.
    virtual Lines getLines(Lines mask) = 0;
    // This end holds the lines of `mask` that are in `asserted` and lets go of the others.
    virtual void setLines(Lines mask, Lines asserted) = 0;
    // Met as soon as getLines(`mask`) == `asserted`, not met once `limit` has passed. Its
    // looks go on from those of `watch`, which they advance.
    Look waitLines(Lines mask, Lines asserted, Nanoseconds limit, Watch& watch) {
        return waitFor(mask, asserted, false, limit, watch);
    }
    // The same for a second, outside any watch: only whether it was met, and the lines, tell.
    Look waitLines(Lines mask, Lines asserted) {
        Watch none;
        return waitLines(mask, asserted, kWaitLimit, none);
    }
    // Met as soon as any line of `mask` is asserted.
    Look waitAnyLine(Lines mask, Nanoseconds limit, Watch& watch) { return waitFor(mask, Lines(), true, limit, watch); }
    virtual void delay(Nanoseconds span) = 0;

    // The time on the cable's clock.
    virtual Nanoseconds nowNs() = 0;
    // A stretch of looks that begins now; its lookedFrom is the time it begins.
    Watch watch() { return Watch{nowNs(), Nanoseconds()}; }

    // True while this end holds CLOCK but not DATA and ATN is released: the drive as talker
    // between two bytes, where the listener waits for it without a time-out.
    bool betweenTalkerBytes() { return (_ctrl & (_clockMask | _dataMask)) == _clockMask && !getLines(Line::Atn); }

    // The port's control register, 0 without a port.
    uint16_t controlPort() const { return _port; }
    // The control register as last written.
    uint8_t control() const { return _ctrl; }

protected:
    virtual Look waitFor(Lines mask, Lines asserted, bool any, Nanoseconds limit, Watch& watch) = 0;

    void setPort(uint16_t base) { _port = portRegister(base, kRegControl); }
    // The port bits of `lines`, and the lines of port bits.
    uint8_t portBits(Lines lines) const { return _portBits[lines.bits()]; }
    Lines linesOf(uint8_t port) const { return _linesOf[port]; }

    uint16_t _port;
    uint8_t _ctrl = 0;
    uint8_t _atnMask, _dataMask, _clockMask;

private:
    // Both ways looked up: a line read or write is on the drive's every handshake step.
    std::array<uint8_t, 8> _portBits{};  // by Lines::bits()
    std::array<Lines, 256> _linesOf{};   // by port bits
};
