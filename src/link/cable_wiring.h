#pragma once

#include <cstdint>

#include "link/parallel_port.h"

// How the cable joins the serial bus to a parallel port: the three lines on bits of the control
// register (a bit reads 1 while anyone holds its line, and writing 1 holds it), and data bit
// D0 looped back to the status register's ERROR input, by which the cable is found.
struct CableWiring {
    uint8_t atnBit;
    uint8_t clockBit;
    uint8_t dataBit;

    constexpr uint8_t atnMask() const { return static_cast<uint8_t>(1u << atnBit); }
    constexpr uint8_t clockMask() const { return static_cast<uint8_t>(1u << clockBit); }
    constexpr uint8_t dataMask() const { return static_cast<uint8_t>(1u << dataBit); }
    constexpr uint8_t lineMask() const { return static_cast<uint8_t>(atnMask() | clockMask() | dataMask()); }
};

// ATN on STROBE (bit 0), CLOCK on AUTOFD (bit 1), DATA on SELECTIN (bit 3).
constexpr CableWiring kCableWiring{0, 1, 3};
constexpr uint8_t kLoopBackOut = 0x01;              // data register: D0
constexpr uint8_t kLoopBackIn = kStatusErrorBit;   // status register: ERROR

// Where the ports' control register gives back only what was last written (ppdev), the cable
// also wires each line to a status input: ATN to ACK (pin 10), CLOCK to PAPEROUT (pin 12),
// DATA to SELECT (pin 13). Those bits read 0 while the line is held low.
struct StatusReadBack {
    uint8_t atnMask;
    uint8_t clockMask;
    uint8_t dataMask;

    constexpr uint8_t lineMask() const { return static_cast<uint8_t>(atnMask | clockMask | dataMask); }
};
constexpr StatusReadBack kStatusReadBack{0x40, 0x20, 0x10};
