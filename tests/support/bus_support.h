#pragma once

#include <memory>
#include <string>

#include "memory_console.h"
#include "program.h"
#include "sim/c64.h"
#include "sim/c64_session.h"
#include "sim/recording_status_row.h"
#include "test_support.h"

// The whole drive on the simulated board with the virtual C64 on its bus: the real start-up
// objects, the drive's own main loop, a fixture directory as C: entered as the UI would.
class BusRig {
public:
    explicit BusRig(const C64Device::Options& c64 = C64Device::Options(), const ProtocolTiming& timing = ProtocolTiming());

    TempDir dir;  // C:
    MemoryConsole console;
    RecordingStatusRow statusRow;
    Program program;
    std::unique_ptr<C64Session> session;

    C64Device& c64() { return *program.c64; }
    Drive& drive() { return *program.drive; }
    // Enters C: (and whatever else is given) as the directory window would.
    void enter(const std::string& name);
};

// The bytes as a string, for comparisons that print readably.
std::string bytesOf(const std::vector<uint8_t>& bytes);
