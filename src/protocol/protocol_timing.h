#pragma once

#include <cstdint>
#include <string>

// The drive's bus delays, in microseconds.
//
// The C64 looks at the bus in loops of a few dozen cycles which the VIC-II's DMA stretches:
// a badline stops its CPU for 43 cycles, and 8 sprites on a line for 19 more (2 a sprite
// and 3 of lead-in), which on a badline follow the row's 43 after one free cycle (PAL; two
// on NTSC). A loop of L cycles can thus have L + 19 + 43 + 19 = L + 81 cycles between two
// looks; a phase the C64 must see lasts that long at the least, plus 20 % for the drive's
// own lateness (PAL cycles, the longer: 1.015 us).
struct ProtocolTiming {
    // Listener: the end-of-data answer. The talking C64 waits for it in a 27-cycle loop
    // whose two reads 4 cycles apart must both see it: (27 + 4 + 81) * 1.2 cycles = 137 us.
    uint16_t eoiAckUs = 150;
    uint16_t byteGapUs = 100;  // listener's pause after a byte, talker's pause before one
    // Listener: the acknowledgement of a byte after which the C64 does not send the next one
    // at once (the last of its data, a command byte under ATN) is held this long before the
    // drive goes on; a 1541 holds it until the C64 moves on. The C64 waits for it in a
    // 35-cycle loop: (35 + 4 + 81) * 1.2 cycles = 146 us. Other bytes' are held until the
    // C64 is ready to send again.
    uint16_t ackHoldUs = 150;
    // Talker: CLOCK held before bit 0. The C64 looks for this phase in a 35-cycle loop that
    // a badline stretches to about 78 cycles, so 70 us can fall between two samples.
    uint16_t firstBitSetupUs = 100;
    uint16_t halfBitUs = 70;        // talker's later set-up phases, bit valid, and after bit 7
    uint16_t commandPauseUs = 200;  // before each command byte and around the turnaround
    uint16_t afterTalkUs = 100;     // after a TALK has been served
    unsigned idleWaitUs = 100;

    // Talker phases a C64 with 8 sprites on every line still sees (about 2/3 of the
    // default's rate).
    static ProtocolTiming sprites();
    // A timing by the name the user gives: "default" or "sprites"; false for another.
    static bool named(const std::string& name, ProtocolTiming& timing);
    // Its talker phases outlast sprites on every line.
    bool survivesSprites() const;

    bool operator==(const ProtocolTiming&) const = default;
};
