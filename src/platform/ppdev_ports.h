#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_io.h"

// One /dev/parportN, claimed, as the kernel's ppdev driver serves it: ioctl requests of
// linux/ppdev.h on the port's data, status and control registers.
class ParportDevice {
public:
    virtual ~ParportDevice() = default;
    // 0, or the errno value the driver refused `request` with.
    virtual int request(unsigned long request, void* argument) = 0;
};

// Opens and claims `path`; null with `error` set (an errno value) when that fails. The claim
// keeps the kernel's printer drivers off the port until the device goes.
std::unique_ptr<ParportDevice> util_openParportDevice(const std::string& path, int& error);

// The parallel ports the ppdev driver lets this process use, as an I/O space: each claimed
// port answers at its base (+0 data, +1 status, +2 control) and nothing else does. The
// driver offers no other register (no EPP, no ECR): they read as floating, writes vanish.
//
// The driver's control-register read gives back its own copy of what was last written
// (parport_pc keeps it and masks it to the four output lines), never the pins: a line
// that only someone else pulls cannot be seen there. The status register and the data
// register are read from the port itself.
class PpdevPortIO : public PortIO {
public:
    struct Port {
        uint16_t base;
        std::unique_ptr<ParportDevice> device;
    };
    // `lpt` (4 bases) is the printer-port table, as util_readParportBases gives it.
    PpdevPortIO(std::vector<Port> ports, const uint16_t lpt[4]);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    uint16_t biosPortBase(int n) override;
    bool reaches(uint16_t base) override;
    bool controlReadsPins() override { return false; }

private:
    struct Claimed {
        uint16_t base;
        std::unique_ptr<ParportDevice> device;
        bool reverse;  // the data lines are inputs (control bit 5, which the driver sets apart)
    };
    // The claimed port whose registers include `port`, with the register's offset; null if none.
    Claimed* at(uint16_t port, int& offset);

    std::vector<Claimed> _ports;
    uint16_t _lpt[4] = {};
};
