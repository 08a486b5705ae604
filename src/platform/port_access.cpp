#include "platform/port_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/linux_ports.h"

namespace {

constexpr int kParports = 4;

struct Refusal {
    std::string what;
    std::string why;
};

std::string hex(uint16_t base) {
    char text[8];
    std::snprintf(text, sizeof text, "%03xh", base);
    return text;
}

std::string deviceName(const std::string& devDir, int n) { return devDir + "/parport" + std::to_string(n); }

// Claims /dev/parportN for every port the kernel lists in `lpt`; null when none could be.
std::unique_ptr<PortIO> openPpdev(const PortPlaces& places, const uint16_t lpt[kParports], bool lockedDown,
                                  std::vector<Refusal>& refused, std::string& way) {
    std::vector<PpdevPortIO::Port> claimed;
    std::string names;
    for (int n = 0; n < kParports; ++n) {
        if (!lpt[n]) continue;
        const std::string device = deviceName(places.devDir, n);
        int error = 0;
        std::unique_ptr<ParportDevice> claim = places.openDevice(device, error);
        if (!claim) {
            refused.push_back({device + " (" + hex(lpt[n]) + ")", util_portRefusal(PortWay::kPpdev, error, lockedDown)});
            continue;
        }
        names += (names.empty() ? "" : ", ") + device + " at " + hex(lpt[n]);
        claimed.push_back({lpt[n], std::move(claim)});
    }
    if (claimed.empty()) return nullptr;
    way = "ppdev (" + names + "): the cable's lines are read on its status wires (pins 10, 12, 13)";
    return std::make_unique<PpdevPortIO>(std::move(claimed), lpt);
}

}  // namespace

std::string util_portRefusal(PortWay way, int error, bool lockedDown) {
    const bool denied = error == EPERM || error == EACCES;
    if (way == PortWay::kPpdev) {
        if (denied) return "permission denied: join group lp (adduser $USER lp, then log in again)";
        if (error == ENOENT) return "no such device: load the ppdev driver (modprobe ppdev)";
        if (error == ENXIO || error == ENODEV) return "no such device";
        if (error == EBUSY) return "in use by another program";
        if (error == ENOTTY || error == EINVAL) return "not a parallel port device";
    } else {
        if (denied && lockedDown) return "refused by kernel lockdown (Secure Boot turns it on; root cannot lift it)";
        if (denied) return "permission denied: needs root or the capability CAP_SYS_RAWIO";
        if (error == ENOSYS) return "this kernel has no port I/O";
        if (error == ENOENT || error == ENXIO || error == ENODEV) return "no such device";
    }
    return std::strerror(error);
}

bool util_kernelLockedDown(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    while (in >> word)
        if (word.size() > 2 && word.front() == '[' && word.back() == ']') return word != "[none]";
    return false;
}

std::unique_ptr<PortIO> util_openMachinePorts(FILE* console, bool listRefusals, const PortPlaces& places) {
    const bool lockedDown = util_kernelLockedDown(places.lockdownFile);
    std::vector<Refusal> refused;
    std::unique_ptr<PortIO> opened;
    std::string way;

    if (places.direct) {
        int iopermError = 0, devPortError = 0;
        std::unique_ptr<LinuxPortIO> direct = LinuxPortIO::open(iopermError, devPortError, places.parportDir);
        if (direct) {
            way = direct->viaDevPort() ? "/dev/port" : "ioperm (the processor's in and out instructions)";
            if (direct->viaDevPort()) refused.push_back({"ioperm", util_portRefusal(PortWay::kIoperm, iopermError, lockedDown)});
            opened = std::move(direct);
        } else {
            refused.push_back({"ioperm", util_portRefusal(PortWay::kIoperm, iopermError, lockedDown)});
            refused.push_back({"/dev/port", util_portRefusal(PortWay::kDevPort, devPortError, lockedDown)});
        }
    }

    uint16_t lpt[kParports] = {};
    util_readParportBases(places.parportDir, lpt);
    if (std::none_of(lpt, lpt + kParports, [](uint16_t base) { return base != 0; }))
        refused.push_back({places.devDir + "/parport*",
                           "no such device: the kernel knows no parallel port (modprobe parport_pc ppdev)"});
    else if (!opened)
        opened = openPpdev(places, lpt, lockedDown, refused, way);

    if (opened) {
        std::fprintf(console, "port access: %s\n", way.c_str());
        if (listRefusals)
            for (const Refusal& r : refused) std::fprintf(console, "  not used: %s: %s\n", r.what.c_str(), r.why.c_str());
        std::fflush(console);
        return opened;
    }
    std::fputs("can't reach the parallel port registers:\n", console);
    for (const Refusal& r : refused) std::fprintf(console, "  %s: %s\n", r.what.c_str(), r.why.c_str());
    std::fputs("Without root, a member of group lp reaches the ports through ppdev: modprobe ppdev,\n"
               "adduser $USER lp, log in again; the cable then needs its status wires (pins 10, 12, 13).\n"
               "Direct port I/O needs root or the capability CAP_SYS_RAWIO, on a kernel with port I/O\n"
               "and without lockdown (Secure Boot turns lockdown on).\n"
               "Without a cable, --simulate runs the drive on a simulated bus.\n",
               console);
    std::fflush(console);
    return nullptr;
}
