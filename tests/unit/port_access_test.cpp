#include <gtest/gtest.h>

#include <cerrno>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <memory>
#include <string>
#include <vector>

#include "memory_console.h"
#include "link/port_survey.h"
#include "platform/port_access.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/sim_parport.h"
#include "sim/virtual_clock.h"
#include "test_support.h"

namespace {

TEST(PortAccess, EachRefusalSaysWhyInWordsAndWhatToDo) {
    struct Case {
        PortWay way;
        int error;
        bool lockedDown;
        const char* text;
    };
    const Case cases[] = {
        {PortWay::kIoperm, EPERM, true, "refused by kernel lockdown (Secure Boot turns it on; root cannot lift it)"},
        {PortWay::kDevPort, EPERM, true, "refused by kernel lockdown (Secure Boot turns it on; root cannot lift it)"},
        {PortWay::kIoperm, EPERM, false, "permission denied: needs root or the capability CAP_SYS_RAWIO"},
        {PortWay::kDevPort, EACCES, false, "permission denied: needs root or the capability CAP_SYS_RAWIO"},
        {PortWay::kIoperm, ENOSYS, false, "this kernel has no port I/O"},
        {PortWay::kDevPort, ENOENT, false, "no such device"},
        {PortWay::kDevPort, ENXIO, true, "no such device"},
        {PortWay::kPpdev, EACCES, false, "permission denied: join group lp (adduser $USER lp, then log in again)"},
        {PortWay::kPpdev, EPERM, true, "permission denied: join group lp (adduser $USER lp, then log in again)"},
        {PortWay::kPpdev, ENOENT, false, "no such device: load the ppdev driver (modprobe ppdev)"},
        {PortWay::kPpdev, ENXIO, false, "no such device"},
        {PortWay::kPpdev, ENODEV, true, "no such device"},
        {PortWay::kPpdev, EBUSY, false, "in use by another program"},
        {PortWay::kPpdev, ENOTTY, false, "not a parallel port device"},
        {PortWay::kPpdev, EIO, false, "Input/output error"},
        {PortWay::kIoperm, EINVAL, false, "Invalid argument"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_portRefusal(c.way, c.error, c.lockedDown), c.text)
            << static_cast<int>(c.way) << " " << c.error << " " << c.lockedDown;
}

TEST(PortAccess, LockdownIsTheModeInBrackets) {
    TempDir sys;
    struct Case {
        const char* contents;
        bool lockedDown;
    };
    for (const Case& c : {Case{"[none] integrity confidentiality\n", false}, Case{"none [integrity] confidentiality\n", true},
                          Case{"none integrity [confidentiality]\n", true}, Case{"", false}, Case{"none\n", false}}) {
        writeFile(sys / "lockdown", c.contents);
        EXPECT_EQ(util_kernelLockedDown(sys / "lockdown"), c.lockedDown) << c.contents;
    }
    EXPECT_FALSE(util_kernelLockedDown(sys / "missing")) << "a kernel without the file has no lockdown to tell";
}

// The ppdev way alone, on a kernel whose ports and device nodes the test lays out.
struct PpdevTree {
    PpdevTree() {
        makeDir(proc);
        makeDir(dev);
        places.parportDir = proc;
        places.devDir = dev;
        places.lockdownFile = tree / "lockdown";
        places.direct = false;
    }
    void port(int n, unsigned base) {
        makeDir(proc + "/parport" + std::to_string(n));
        writeFile(proc + "/parport" + std::to_string(n) + "/base-addr", std::to_string(base) + "\t0\n");
    }
    std::string open() {
        MemoryConsole console;
        EXPECT_EQ(util_openMachinePorts(console.file(), true, places), nullptr);
        return console.text();
    }

    TempDir tree;
    std::string proc = tree / "proc", dev = tree / "dev";
    PortPlaces places;
};

TEST(PortAccess, EveryPortTheKernelListsGetsItsReason) {
    PpdevTree t;
    t.port(0, 0x378);
    t.port(1, 0xe010);
    writeFile(t.dev + "/parport1", "a plain file where the device node belongs");
    const std::string text = t.open();
    EXPECT_EQ(text.rfind("can't reach the parallel port registers:\n"
                         "  " + t.dev + "/parport0 (378h): no such device: load the ppdev driver (modprobe ppdev)\n"
                         "  " + t.dev + "/parport1 (e010h): not a parallel port device\n"
                         "Without root, a member of group lp reaches the ports through ppdev: modprobe ppdev,\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("--simulate"), std::string::npos) << text;
}

TEST(PortAccess, PpdevServesThePortsItCouldClaimAndNamesTheOthers) {
    SimBus bus;
    VirtualClock clock(&bus);
    SimBoard board(clock);
    board.addPort(0x378, SimBoard::Kind::kSPP);
    board.addPort(0xe010, SimBoard::Kind::kPS2);
    PpdevTree t;
    t.port(0, 0x378);
    t.port(1, 0x278);
    t.port(2, 0xe010);
    std::vector<std::string> asked;
    t.places.openDevice = [&](const std::string& path, int& error) -> std::unique_ptr<ParportDevice> {
        asked.push_back(path);
        if (path == t.dev + "/parport1") {
            error = EACCES;
            return nullptr;
        }
        auto device = std::make_unique<SimParportDevice>(board, path == t.dev + "/parport0" ? 0x378 : 0xe010);
        error = device->request(PPCLAIM, nullptr);
        return device;
    };
    MemoryConsole console;
    auto ports = util_openMachinePorts(console.file(), true, t.places);
    ASSERT_NE(ports, nullptr) << console.text();
    EXPECT_EQ(asked, (std::vector<std::string>{t.dev + "/parport0", t.dev + "/parport1", t.dev + "/parport2"}));
    EXPECT_EQ(console.text(), "port access: ppdev (" + t.dev + "/parport0 at 378h, " + t.dev +
                                  "/parport2 at e010h): the cable's lines are read on its status wires (pins 10, 12, 13)\n"
                                  "  not used: " + t.dev +
                                  "/parport1 (278h): permission denied: join group lp (adduser $USER lp, then log in "
                                  "again)\n");
    MemoryConsole survey;
    surveyPorts(*ports, survey.file());
    EXPECT_EQ(survey.text(), "checking ports...\n\t3bch: not reachable this way\n\t378h: SPP (LPT1)\n"
                             "\t278h: not reachable this way (LPT2)\n\t268h: not reachable this way\n"
                             "\t27ch: not reachable this way\n\t26ch: not reachable this way\n\te010h: PS/2 (LPT3)\n");
}

TEST(PortAccess, AKernelWithoutParallelPortsIsNamed) {
    PpdevTree t;
    EXPECT_EQ(t.open(), "can't reach the parallel port registers:\n"
                        "  " + t.dev + "/parport*: no such device: the kernel knows no parallel port (modprobe parport_pc ppdev)\n"
                        "Without root, a member of group lp reaches the ports through ppdev: modprobe ppdev,\n"
                        "adduser $USER lp, log in again; the cable then needs its status wires (pins 10, 12, 13).\n"
                        "Direct port I/O needs root or the capability CAP_SYS_RAWIO, on a kernel with port I/O\n"
                        "and without lockdown (Secure Boot turns lockdown on).\n"
                        "Without a cable, --simulate runs the drive on a simulated bus.\n");
}

TEST(PortAccess, OnThisMachineTheOpenerNamesTheWayOrEveryRefusal) {
    MemoryConsole console;
    auto ports = util_openMachinePorts(console.file(), true);
    const std::string text = console.text();
    if (ports) {
        EXPECT_EQ(text.rfind("port access: ", 0), 0u) << text;
        return;
    }
    EXPECT_EQ(text.rfind("can't reach the parallel port registers:\n  ioperm: ", 0), 0u) << text;
    EXPECT_NE(text.find("\n  /dev/port: "), std::string::npos) << text;
    EXPECT_NE(text.find("/dev/parport"), std::string::npos) << text;
    EXPECT_NE(text.find("root or the capability CAP_SYS_RAWIO"), std::string::npos) << text;
}

}  // namespace
