#pragma once

#include <cstdint>

// The PC's I/O port space and the BIOS table of printer-port bases: what the port survey
// and the parallel cable see of the machine. Real hardware and the simulated board both
// implement it.
class PortIO {
public:
    virtual ~PortIO() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    // Base of LPTn (n = 1..4) from the BIOS data area; 0 for none and for any other n.
    virtual uint16_t biosPortBase(int n) = 0;
    // False where a port at `base` cannot be reached this way at all: its registers then read
    // as nothing there, which says nothing about the machine.
    virtual bool reaches(uint16_t /*base*/) { return true; }
    // False where a read of a parallel port's control register gives back what was last
    // written to it instead of the levels on its pins, so that nobody else's pull shows.
    virtual bool controlReadsPins() { return true; }
};
