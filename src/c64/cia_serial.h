#pragma once

#include <cstdint>

#include "sim/sim_bus.h"

// How the C64 wires CIA 2's port A to the serial bus. Bits 3-5 (ATN, CLOCK, DATA out) drive
// the lines through inverters, so a pin at 1 pulls its line; a pin switched to input is
// pulled up to 1 and pulls its line too. Bits 6 and 7 (CLOCK, DATA in) read the lines
// directly, 1 for a released line. The C64 cannot read ATN.

// The lines (BusLine bits) the C64 pulls with port A at `pins` (Cia::portAPins()).
inline uint8_t util_ciaSerialPulled(uint8_t pins) {
    uint8_t pulled = 0;
    if (pins & 0x08) pulled |= kLineAtn;
    if (pins & 0x10) pulled |= kLineClock;
    if (pins & 0x20) pulled |= kLineData;
    return pulled;
}

// Port A's input levels (Cia::setPortAInput()) while `pulled` lines are held by anyone.
inline uint8_t util_ciaSerialInput(uint8_t pulled) {
    uint8_t levels = 0xff;
    if (pulled & kLineClock) levels &= static_cast<uint8_t>(~0x40);
    if (pulled & kLineData) levels &= static_cast<uint8_t>(~0x80);
    return levels;
}
