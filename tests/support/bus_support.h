#pragma once

#include <memory>
#include <string>

#include "c64/c64.h"
#include "c64/c64_session.h"
#include "memory_console.h"
#include "program.h"
#include "sim/bus_faults.h"
#include "sim/bus_observer.h"
#include "sim/recording_status_row.h"
#include "sim/sim_board.h"
#include "sim/virtual_clock.h"
#include "test_support.h"
#include "time_print.h"

// The whole drive on the simulated board with the virtual C64 on its bus: the real start-up
// objects, the drive's own main loop, a fixture directory as C: (at the drive list at first;
// enter "C:" once the fixtures are made, since a directory is read when it is entered).
// The drive's clock can be made to stall, and an observer decodes the traffic.
class BusRig {
public:
    // How the drive reaches the board's port: directly, or as /dev/parport0 through the ppdev
    // driver (the cable then with its status wires).
    enum class Ports { kDirect, kPpdev };
    explicit BusRig(const C64Device::Options& c64 = C64Device::Options(), const ProtocolTiming& timing = ProtocolTiming(),
                    Ports ports = Ports::kDirect);

    TempDir dir;  // C:
    MemoryConsole console;
    RecordingStatusRow statusRow;
    std::unique_ptr<VirtualClock> virtualClock;
    StallingClock* clock = nullptr;  // the drive's clock, owned by program
    std::unique_ptr<SimBoard> ppdevBoard;  // Ports::kPpdev: the board behind the driver
    Program program;
    std::unique_ptr<BusObserverDevice> observer;
    std::unique_ptr<C64Session> session;

    C64Device& c64() { return *program.c64; }
    SimBus& bus() { return *program.simBus; }
    Drive& drive() { return *program.drive; }
    Nanoseconds now() const { return virtualClock->now(); }
    // Enters name in the current directory as the directory window would.
    void enter(const std::string& name);
};

// The bytes as a string, for comparisons that print readably.
std::string bytesOf(const std::vector<uint8_t>& bytes);
