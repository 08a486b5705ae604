#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "misc/time_count.h"
#include "platform/port_io.h"

class SimBus;
class VirtualClock;

// A simulated PC's I/O space with parallel ports, in virtual time.
//
// Every in() and out() first advances the VirtualClock by kAccess (the bus devices run up
// to the new time), then takes effect. Addresses that no port decodes float: reads give FFh,
// writes vanish. When several ports decode one address (a clash), a read gives the AND of
// what each drives.
//
// Usage for the simulated drive:
//     SimBus bus;
//     VirtualClock clock(&bus);
//     std::unique_ptr<SimBoard> board = SimBoard::makeStandard(clock, bus);
//     ParallelCable cable(*board, clock, 0);   // finds the cable at 378h
// The cable drives bus slot 0, wired as kCableWiring describes.
class SimBoard : public PortIO {
public:
    static constexpr Nanoseconds kAccess = Nanoseconds(1000);  // one ISA/LPC port cycle

    // What sits at a base. Every kind has a data latch, status and control register.
    enum class Kind {
        kSPP,  // data register ignores the direction bit (control bit 5)
        kPS2,  // data register reads the (floating) pins while control bit 5 is set
        kEPP,  // PS/2 plus EPP registers at +3..+7, cycles enabled while control bit 5 is clear
        kEPPControl0,  // like kEPP, but EPP cycles need control bits 5 and 2 clear
        kECP,  // PS/2 plus ECR (+402h) and FIFO (+400h); EPP cycles in ECR mode 100b
    };

    // What the cable does with status ERROR.
    enum class LoopBack { kWired, kStuckLow, kStuckHigh, kAbsent };

    explicit SimBoard(VirtualClock& clock);
    ~SimBoard() override;

    // One SPP at 378h listed as LPT1, the cable plugged into `bus`.
    static std::unique_ptr<SimBoard> makeStandard(VirtualClock& clock, SimBus& bus);

    void addPort(uint16_t base, Kind kind);
    // The port at `of` answers at `base`..`base`+3 as well (a board that decodes too few address bits).
    void addMirror(uint16_t base, uint16_t of);
    // LPT`n`'s base in the BIOS table (`n` = 1..4).
    void setBiosPort(int n, uint16_t base);
    // Plugs the cable into the port at `base` (which must exist).
    void plugCable(uint16_t base, SimBus& bus, LoopBack loopBack = LoopBack::kWired);
    // The cable at `base` also wires the lines to status inputs, as kStatusReadBack says.
    void wireStatusReadBack(uint16_t base);


    // Port settings the survey tells apart; call after addPort.
    // EPP data registers (+4..+7) keep what was written instead of floating.
    void setEppDataLatches(uint16_t base, bool latches);
    // The EPP timeout bit cannot be cleared.
    void setEppTimeoutSticky(uint16_t base, bool sticky);
    // The ECR's mode field (0..7) at power-up.
    void setEcpMode(uint16_t base, int mode);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    uint16_t biosPortBase(int n) override;

private:
    class Port;
    // The port added at `base`; it must exist.
    Port& portAt(uint16_t base);
    // Calls `visit`(port, offset) for every port that answers at `address`.
    template <typename Visit>
    void forEachDecoder(uint16_t address, Visit visit);

    VirtualClock& _clock;
    std::vector<std::unique_ptr<Port>> _ports;
    struct Alias {
        uint16_t base;
        Port* port;
    };
    std::vector<Alias> _mirrors;
    uint16_t _bios[4] = {};
};
