#include "bus_support.h"

#include <gtest/gtest.h>

#include "fs/drive.h"

namespace {
ProgramOptions simulatedOptions() {
    ProgramOptions options;
    options.simulate = true;
    return options;
}
}  // namespace

BusRig::BusRig(const C64Device::Options& c64, const ProtocolTiming& timing)
    : program(simulatedOptions(), console.file()) {
    program.host = DosHost();
    program.host.map('C', dir.path());
    if (!program.startUp()) throw std::runtime_error("start-up failed: " + console.text());
    program.c64 = std::make_unique<C64Device>(*program.simBus, c64);
    session = std::make_unique<C64Session>(program, statusRow, timing);
    enter("C:");
}

void BusRig::enter(const std::string& name) {
    if (program.drive->chdir(name.c_str()) < 0) throw std::runtime_error("cannot enter " + name);
}

std::string bytesOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
