#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/port_io.h"
#include "platform/ppdev_ports.h"

// The ways to the parallel ports, in the order they are tried: the first two reach every
// register and read the pins; ppdev needs neither root nor a kernel without lockdown, but
// gives the control register back only as last written (see PpdevPortIO), so that the
// cable's lines are read on its status wires there.
enum class PortWay { kIoperm, kDevPort, kPpdev };

// Why `way` was refused with `error` (an errno value), in a user's words and with what to
// do about it; `lockedDown`: the kernel is in lockdown.
std::string util_portRefusal(PortWay way, int error, bool lockedDown);

// True when the kernel's lockdown file at `path` names a mode other than "none" as the one
// in force ("none [integrity] confidentiality"); false without the file.
bool util_kernelLockedDown(const std::string& path);

// Where the kernel shows what the port access needs; tests point them elsewhere.
struct PortPlaces {
    std::string parportDir = "/proc/sys/dev/parport";  // parportN/base-addr
    std::string devDir = "/dev";                       // parportN
    std::string lockdownFile = "/sys/kernel/security/lockdown";
    bool direct = true;  // try ioperm and /dev/port before ppdev
    std::function<std::unique_ptr<ParportDevice>(const std::string& path, int& error)> openDevice = util_openParportDevice;
};

// Opens the first way to the ports that this process may use and prints on `console` which
// one it took ("port access: ..."). With `listRefusals`, and whenever no way opens, every way
// that was refused follows with its reason; null when none opened, after what to do about it.
std::unique_ptr<PortIO> util_openMachinePorts(FILE* console, bool listRefusals, const PortPlaces& places = PortPlaces());
