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
    int waitLines(Lines mask, Lines asserted) override;
    int waitLinesFor(Lines mask, Lines asserted, uint32_t us) override;
    int waitAnyLine(Lines mask) override;
    void delayUs(uint16_t us) override;
    uint64_t nowNs() override;
    uint64_t watch() override;

    int32_t _mhz = 0;
    bool _linesOnStatus = false;  // the lines are read on the status register

private:
    // Base of the port whose ERROR input follows D0, or 0.
    uint16_t detect();
    bool loopBackFollows(uint16_t base);
    // Each line held by this end shows on its status input, and let go shows released.
    bool statusFollowsLines(uint16_t base);
    // The lines as the control register's bits, read where this cable reads them.
    uint8_t readLines();
    void calibrate(FILE* console);
    // 0 once getLines(`mask`) == `asserted` (with `any`: any of them), 1 when `us` microseconds
    // pass first.
    int waitFor(Lines mask, Lines asserted, uint32_t us, bool any = false);
    uint64_t deadline(uint64_t start, uint32_t us) const;
    uint64_t nanoseconds(uint64_t ticks) const;
    // Takes the look whose read, made between `readFromNs` and `readToNs`, gave `lines`; true
    // when they are as wanted.
    bool look(uint8_t lines, bool wanted, uint64_t readFromNs, uint64_t readToNs);

    uint64_t _lookFromNs = 0;  // the last read was made no sooner than this

    PortIO& _io;
    Clock& _clock;
};
