#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "c64/c64.h"

// One LOAD"!GAME",8,1 of a file of reproducible bytes, through the whole drive on the
// simulated bus and the virtual C64's 6502 (or, for comparing, LOAD"GAME",8,1 in the stock
// protocol): what a benchmark of the fast loader runs.
struct FastLoadSetup {
    size_t bytes = 1000;  // after the load address
    uint16_t loadAddress = 0x0801;
    bool otherDevice = false;  // a 1541's hardware answer to ATN on the bus: transport D
    bool ntsc = false;
    int sprites = 0;  // shown on every raster line (the drive then runs with --timing sprites)
    bool fast = true;
};

struct FastLoadResult {
    bool ran = false;  // false when the drive could not be set up
    C64Device::Report report;
    std::vector<uint8_t> file;  // as written, load address first
    Nanoseconds busTime;        // from the LOAD's first command to READY (fast: the stub's included)
    std::string summary;        // the drive's "fast load of GAME: ..." line
    bool exact() const { return ran && report.outcome == C64Device::Outcome::kOk && report.bytes == file; }
};

FastLoadResult util_runFastLoad(const FastLoadSetup& setup);
