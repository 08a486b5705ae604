#include "bus_support.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <stdexcept>
#include <vector>

#include "fs/drive.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/sim_parport.h"
#include "platform/ppdev_ports.h"

namespace {
ProgramOptions simulatedOptions() {
    ProgramOptions options;
    options.simulate = true;
    options.host = DosHost();
    return options;
}
}  // namespace

BusRig::BusRig(const C64Device::Options& c64, const ProtocolTiming& timing, Ports ports)
    : program(simulatedOptions(), console.file()) {
    program.host.map('C', dir.path());
    program.simBus = std::make_unique<SimBus>();
    virtualClock = std::make_unique<VirtualClock>(program.simBus.get());
    if (ports == Ports::kDirect) {
        program.ports = SimBoard::makeStandard(*virtualClock, *program.simBus);
    } else {
        ppdevBoard = SimBoard::makeStandard(*virtualClock, *program.simBus);
        ppdevBoard->wireStatusReadBack(0x378);
        auto device = std::make_unique<SimParportDevice>(*ppdevBoard, 0x378);
        if (device->request(PPCLAIM, nullptr) != 0) throw std::runtime_error("cannot claim the simulated port");
        std::vector<PpdevPortIO::Port> claimed;
        claimed.push_back({0x378, std::move(device)});
        const uint16_t lpt[4] = {0x378, 0, 0, 0};
        program.ports = std::make_unique<PpdevPortIO>(std::move(claimed), lpt);
    }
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
