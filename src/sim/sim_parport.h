#pragma once

#include <cstdint>

#include "platform/ppdev_ports.h"

class SimBoard;

// The ppdev driver over a port of the simulated board, as it behaves on a PC's parport_pc:
// data and status are read from the port, the control register from the driver's own copy
// of the four output lines, the direction apart by PPDATADIR. Every request but PPCLAIM
// needs the port claimed first (EINVAL, as the driver answers); PPCLAIM sets the lines as
// parport_pc does for a new user (nINIT and SELECTIN high in the register: 0Ch).
class SimParportDevice : public ParportDevice {
public:
    SimParportDevice(SimBoard& board, uint16_t base) : _board(board), _base(base) {}

    int request(unsigned long request, void* argument) override;

private:
    void writeControl();

    SimBoard& _board;
    uint16_t _base;
    bool _claimed = false;
    uint8_t _control = 0;  // the driver's copy: four output lines and the direction bit
};
