#include "fast_load_rig.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "c64/c64_session.h"
#include "fs/drive.h"
#include "misc/log.h"
#include "program.h"
#include "sim/atn_ack_device.h"
#include "sim/recording_status_row.h"

namespace {

std::vector<uint8_t> fileBytes(const FastLoadSetup& setup) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(setup.loadAddress), static_cast<uint8_t>(setup.loadAddress >> 8)};
    uint32_t x = static_cast<uint32_t>(setup.bytes) * 2654435761u + 1;
    for (size_t i = 0; i < setup.bytes; ++i) {
        x = x * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(x >> 16));
    }
    return bytes;
}

}  // namespace

FastLoadResult util_runFastLoad(const FastLoadSetup& setup) {
    FastLoadResult result;
    result.file = fileBytes(setup);
    char dir[] = "/tmp/iecfastXXXXXX";
    if (!mkdtemp(dir)) return result;
    const std::string path = std::string(dir) + "/game";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const bool written = std::fwrite(result.file.data(), 1, result.file.size(), f) == result.file.size();
        if (std::fclose(f) == 0 && written) {
            std::ostringstream captured;
            std::ostream* before = logStream();
            setLogStream(&captured);
            FILE* quiet = std::fopen("/dev/null", "w");
            {
                ProgramOptions options;
                options.simulate = true;
                options.host = DosHost();
                options.host.map('C', dir);
                // The stub itself comes in the stock protocol, which sprites slow down.
                if (setup.sprites > 0) options.timing = ProtocolTiming::sprites();
                Program program(options, quiet);
                if (program.startUp()) {
                    C64Device::Options c64;
                    c64.timing = C64TimingModel(setup.ntsc ? C64TimingModel::kNtsc : C64TimingModel::kPal,
                                                C64TimingModel::kBadlineStall, Cycles(0), setup.sprites);
                    program.c64 = std::make_unique<C64Device>(*program.simBus, c64);
                    std::unique_ptr<AtnAckDevice> other;
                    if (setup.otherDevice) other = std::make_unique<AtnAckDevice>(*program.simBus);
                    RecordingStatusRow row;
                    std::unique_ptr<C64Session> session = program.c64Session(row);
                    if (program.drive->chdir("C:") >= 0) {
                        result.report = session->perform(C64Device::bootProgram(setup.fast ? "!GAME" : "GAME"));
                        result.busTime = result.report.end - result.report.start;
                        result.ran = true;
                    }
                }
            }
            if (quiet) std::fclose(quiet);
            setLogStream(before);
            const std::string all = captured.str();
            const size_t at = all.rfind("fast load of GAME");
            if (at != std::string::npos) result.summary = all.substr(at, all.find('\n', at) - at);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}
