#pragma once

#include <cstdint>

#include "link/bus_lines.h"

// How the C64 wires CIA 2's port A to the serial bus. Bits 3-5 (ATN, CLOCK, DATA out) drive
// the lines through inverters, so a pin at 1 pulls its line; a pin switched to input is
// pulled up to 1 and pulls its line too. Bits 6 and 7 (CLOCK, DATA in) read the lines
// directly, 1 for a released line. The C64 cannot read ATN.

// The lines the C64 pulls with port A at `pins` (Cia::portAPins()).
inline Lines util_ciaSerialPulled(uint8_t pins) {
    Lines pulled;
    if (pins & 0x08) pulled |= Line::Atn;
    if (pins & 0x10) pulled |= Line::Clock;
    if (pins & 0x20) pulled |= Line::Data;
    return pulled;
}

// Port A's input levels (Cia::setPortAInput()) while `pulled` lines are held by anyone.
inline uint8_t util_ciaSerialInput(Lines pulled) {
    uint8_t levels = 0xff;
    if (pulled & Line::Clock) levels &= static_cast<uint8_t>(~0x40);
    if (pulled & Line::Data) levels &= static_cast<uint8_t>(~0x80);
    return levels;
}
