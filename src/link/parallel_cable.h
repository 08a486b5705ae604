#pragma once

#include <cstdint>
#include <cstdio>

#include "link/cable.h"

class Clock;
class PortIO;

// The bus lines on a PC parallel port's control register, timed by busy waits on a Clock
// whose ticks per microsecond are measured at construction.
//
// With base 0 the constructor looks for the cable on the ports of surveyBases (standard
// ports only, by the D0 -> ERROR loop-back). Without a cable it prints "couldn't detect
// cable.", the port survey and pauses 5 seconds; detected() then gives false and the caller
// ends the program. Where the control register does not read the pins (ppdev), the lines
// are read on the status inputs of kStatusReadBack, once each line has been seen to follow
// there; a cable without those wires is refused with the reason (detected() false, no
// pause). With a cable, or a non-zero base, it calibrates the time base. All console text
// goes to console (stdout unless given).
class ParallelCable : public Cable {
public:
    ParallelCable(PortIO& io, Clock& clock, uint16_t base, const CableWiring& wiring = kCableWiring,
                  FILE* console = stdout);

    bool detected() const { return _port != 0; }

    Lines getLines(Lines mask) override;
    void setLines(Lines mask, Lines asserted) override;
    void delay(Nanoseconds span) override;
    Nanoseconds nowNs() override;

    // The clock's ticks per microsecond, as calibrated.
    int32_t mhz() const { return _mhz; }
    // The lines are read on the status register.
    bool linesOnStatus() const { return _linesOnStatus; }

protected:
    Look waitFor(Lines mask, Lines asserted, bool any, Nanoseconds limit, Watch& watch) override;

    int32_t _mhz = 0;  // 0 until calibrated: every wait and delay then ends at once

private:
    // Base of the port whose ERROR input follows D0, or 0.
    uint16_t detect();
    bool loopBackFollows(uint16_t base);
    // Each line held by this end shows on its status input, and let go shows released.
    bool statusFollowsLines(uint16_t base);
    // The lines as the control register's bits, read where this cable reads them.
    uint8_t readLines();
    void calibrate(FILE* console);
    uint64_t deadline(uint64_t start, Nanoseconds span) const;
    Nanoseconds nanoseconds(uint64_t ticks) const;
    // Takes into `look` the read, made between `readFrom` and `readTo`, that gave `lines`;
    // true when they are as wanted.
    bool take(Look& look, Watch& watch, uint8_t lines, bool wanted, Nanoseconds readFrom, Nanoseconds readTo) const;

    bool _linesOnStatus = false;
    PortIO& _io;
    Clock& _clock;
};
