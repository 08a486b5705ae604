#include "bus_support.h"

#include <stdexcept>

#include "fs/drive.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"

namespace {
ProgramOptions simulatedOptions() {
    ProgramOptions options;
    options.simulate = true;
    options.host = DosHost();
    return options;
}
}  // namespace

BusRig::BusRig(const C64Device::Options& c64, const ProtocolTiming& timing)
    : program(simulatedOptions(), console.file()) {
    program.host.map('C', dir.path());
    program.simBus = std::make_unique<SimBus>();
    virtualClock = std::make_unique<VirtualClock>(program.simBus.get());
    program.ports = SimBoard::makeStandard(*virtualClock, *program.simBus);
    auto stalling = std::make_unique<StallingClock>(*virtualClock);
    clock = stalling.get();
    program.clock = std::move(stalling);
    if (!program.startUp()) throw std::runtime_error("start-up failed: " + console.text());
    observer = std::make_unique<BusObserverDevice>(*program.simBus);
    program.c64 = std::make_unique<C64Device>(*program.simBus, c64);
    program.timing = timing;  // as --timing sets it
    session = program.c64Session(statusRow);
}

void BusRig::enter(const std::string& name) {
    if (program.drive->chdir(name.c_str()) < 0) throw std::runtime_error("cannot enter " + name);
}

std::string bytesOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
