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
};
