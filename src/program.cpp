#include "program.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "c64/c64.h"
#include "c64/c64_session.h"
#include "control/control_server.h"
#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "gui/headless_ui.h"
#include "gui/screen_session.h"
#include "link/parallel_cable.h"
#include "link/parallel_port.h"
#include "latency_report.h"
#include "link/port_survey.h"
#include "misc/log.h"
#include "platform/linux_clock.h"
#include "platform/linux_interrupts.h"
#include "platform/port_access.h"
#include "platform/privileges.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

namespace {

constexpr double kDefaultLatencySeconds = 10;
constexpr double kStartupProbeSeconds = 0.5;
constexpr int kMaxCpu = 1023;

const char kUsage[] =
    "usage: iecdrive [--simulate [--no-c64]] [--drive L=DIR]... [--write L]... [--device N] [--log FILE] [--cpu N]\n"
    "                [--survey | --latency [SECONDS]]\n"
    "Answers a Commodore 64 as a disk drive (device 8 unless told) through a parallel-port cable.\n"
    "\n"
    "  --simulate      run on a simulated PC board whose cable is on a simulated serial bus\n"
    "  --no-c64        with --simulate: no built-in C64 on that bus (a peer plays the C64)\n"
    "  --drive L=DIR   show host directory DIR as DOS drive L: (repeatable;\n"
    "                  by default C: is the home directory and Z: the root;\n"
    "                  L= with no DIR removes drive L:)\n"
    "  --write L       let the C64 write to drive L: (SAVE, files opened for writing,\n"
    "                  scratch, rename, MD and RD; repeatable); every other drive is read-only\n"
    "  --device N      answer as device N, 8 to 30\n"
    "  --timing NAME   the drive's bit timing when it sends: default, or sprites (about 2/3\n"
    "                  of the speed) for a C64 with sprites on its screen, which the default\n"
    "                  can make hang in the middle of a LOAD\n"
    "  --log FILE      write the log to FILE as well, line by line\n"
    "  --user NAME     started as root: serve as user NAME once the port is open\n"
    "                  (under sudo the invoking user is taken without it)\n"
    "  --unpack-limit SIZE  unpack at most SIZE bytes (K, M or G after the number:\n"
    "                  KiB, MiB, GiB) of any one gzip file, archive member or ZipCode\n"
    "                  disk into the temporary directory (default 1G)\n"
    "  --cpu N         pin the bus loop to CPU N (default: an isolated CPU, if the kernel has one)\n"
    "  --survey        print the parallel port survey report and exit\n"
    "  --latency [SECONDS]  measure this PC's stalls for SECONDS (10) as the bus loop meets them,\n"
    "                  print their histogram and the share of loads they would make fail, and exit\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n";

int usageError(FILE* err, const char* problem, const char* word) {
    std::fprintf(err, "iecdrive: %s '%s'\nTry 'iecdrive --help'.\n", problem, word);
    return 2;
}

// The drives of host as the log names them: "C: /home/u (writable), Z: / (read-only)".
std::string driveMap(const DosHost& host) {
    std::string text;
    for (int drive = 0; drive < DosHost::kDrives; ++drive) {
        if (host.root(drive).empty()) continue;
        if (!text.empty()) text += ", ";
        text += std::string(1, static_cast<char>('A' + drive)) + ": " + host.root(drive) +
                (host.writable(drive) ? " (writable)" : " (read-only)");
    }
    return text;
}

}  // namespace

const char kVersionLicence[] =
    "Copyright 2026-2027 the iecdrive developers.\n"
    "Licence: GNU General Public License, version 2 or (at your choice) any later version.\n"
    "This is free software: you may pass it on and change it; it comes with no warranty.\n";

bool util_parseDevice(const char* text, int& device) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < kFirstDevice || n > kLastDevice) return false;
    device = static_cast<int>(n);
    return true;
}

std::string util_driveMapProblem(const DosHost& host, const std::string& removals) {
    bool any = false;
    for (int drive = 0; drive < DosHost::kDrives; ++drive) {
        const char letter = static_cast<char>('A' + drive);
        if (host.writable(drive) && host.root(drive).empty())
            return std::string("--write ") + letter + ": no drive " + letter + ": is mapped (map it with --drive " +
                   letter + "=DIR)";
        any = any || !host.root(drive).empty();
    }
    if (!any) return (removals.empty() ? "" : removals + ": ") + "no drive is left (map one with --drive L=DIR)";
    return "";
}

int parseProgramOptions(int argc, char** argv, ProgramOptions& options, FILE* out, FILE* err) {
    std::string removals;  // every --drive L= given, for naming them
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, out);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::fprintf(out, "iecdrive %s\n%s", IECDRIVE_VERSION, kVersionLicence);
            return 0;
        }
        if (std::strcmp(arg, "--simulate") == 0) {
            options.simulate = true;
        } else if (std::strcmp(arg, "--no-c64") == 0) {
            options.noC64 = true;
        } else if (std::strcmp(arg, "--survey") == 0) {
            options.survey = true;
        } else if (std::strcmp(arg, "--user") == 0) {
            if (i + 1 == argc) return usageError(err, "missing NAME after", arg);
            options.user = argv[++i];
        } else if (std::strcmp(arg, "--unpack-limit") == 0) {
            if (i + 1 == argc) return usageError(err, "missing SIZE after", arg);
            const char* size = argv[++i];
            if (!util_parseSize(size, options.unpackLimit)) return usageError(err, "bad size (expected N, NK, NM or NG)", size);
        } else if (std::strcmp(arg, "--cpu") == 0) {
            if (i + 1 == argc) return usageError(err, "missing N after", arg);
            const char* number = argv[++i];
            char* end;
            long cpu = std::strtol(number, &end, 10);
            if (!std::isdigit(static_cast<unsigned char>(*number)) || *end || cpu > kMaxCpu)
                return usageError(err, "bad CPU number", number);
            options.cpu = static_cast<int>(cpu);
        } else if (std::strcmp(arg, "--latency") == 0) {
            options.latencySeconds = kDefaultLatencySeconds;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                const char* number = argv[++i];
                char* end;
                double seconds = std::strtod(number, &end);
                if (*end || !(seconds > 0 && seconds <= 86400)) return usageError(err, "bad number of seconds", number);
                options.latencySeconds = seconds;
            }
        } else if (std::strcmp(arg, "--drive") == 0) {
            if (i + 1 == argc) return usageError(err, "missing L=DIR after", arg);
            const char* mapping = argv[++i];
            std::string error;
            if (!options.host.parseMapping(mapping, &error)) {
                std::fprintf(err, "iecdrive: --drive %s: %s\n", mapping, error.c_str());
                return 2;
            }
            if (mapping[2] == '\0') removals += (removals.empty() ? "--drive " : " --drive ") + std::string(mapping);
        } else if (std::strcmp(arg, "--write") == 0) {
            if (i + 1 == argc) return usageError(err, "missing drive letter after", arg);
            const char* letter = argv[++i];
            if (!options.host.parseWritable(letter)) return usageError(err, "bad drive letter (expected L)", letter);
        } else if (std::strcmp(arg, "--device") == 0) {
            if (i + 1 == argc) return usageError(err, "missing N after", arg);
            const char* number = argv[++i];
            if (!util_parseDevice(number, options.device)) return usageError(err, "bad device number (expected 8 to 30)", number);
        } else if (std::strcmp(arg, "--timing") == 0) {
            if (i + 1 == argc) return usageError(err, "missing NAME after", arg);
            const char* name = argv[++i];
            if (!ProtocolTiming::named(name, options.timing)) return usageError(err, "bad timing (expected default or sprites)", name);
        } else if (std::strcmp(arg, "--log") == 0) {
            if (i + 1 == argc) return usageError(err, "missing FILE after", arg);
            options.logFile = argv[++i];
        } else {
            return usageError(err, "unknown option", arg);
        }
    }
    if (options.noC64 && !options.simulate) return usageError(err, "only with --simulate:", "--no-c64");
    const std::string problem = util_driveMapProblem(options.host, removals);
    if (!problem.empty()) {
        std::fprintf(err, "iecdrive: %s\n", problem.c_str());
        return 2;
    }
    if (options.latencySeconds > 0 && (options.simulate || options.survey))
        return usageError(err, "--latency measures this PC, not with", options.simulate ? "--simulate" : "--survey");
    return -1;
}

Program::Program(const ProgramOptions& options, FILE* console)
    : console(console),
      host(options.host),
      user(options.user),
      simulate(options.simulate),
      noC64(options.noC64),
      survey(options.survey),
      cpu(options.cpu),
      latencySeconds(options.latencySeconds),
      device(options.device),
      timing(options.timing) {
    util_setUnpackLimit(options.unpackLimit);
}

Program::~Program() = default;

bool Program::buildPlatform() {
    // User space cannot mask interrupts; the hooks stay empty on the simulated board too.
    if (!interrupts) interrupts = std::make_unique<LinuxInterrupts>();
    if (clock && ports) return true;
    if (simulate) {
        simBus = std::make_unique<SimBus>();
        auto virtualClock = std::make_unique<VirtualClock>(simBus.get());
        _virtualClock = virtualClock.get();
        ports = SimBoard::makeStandard(*virtualClock, *simBus);
        clock = std::move(virtualClock);
        // A simulated bus has no C64 whose deadlines a stall could miss: the processor (real-time
        // scheduling, locked memory, a CPU) is claimed only when --cpu asks for it.
        if (cpu >= 0) LinuxInterrupts::claimProcessor(console, cpu);
        return giveUpRoot();
    }
    ports = util_openMachinePorts(console, survey);
    if (!ports) return false;
    clock = std::make_unique<LinuxClock>();
    LinuxInterrupts::claimProcessor(console, cpu);
    _realPorts = true;
    return giveUpRoot();
}

bool Program::giveUpRoot() {
    constexpr int kDriveC = 'C' - 'A';
    std::string rootsHome = DosHost::withDefaults().root(kDriveC);
    ServingUser serving;
    if (!util_dropPrivileges(user, !simulate, console, serving)) return false;
    if (!serving.changed) return true;
    // A default C: was root's home directory; the user served gets their own, if it has one.
    if (!rootsHome.empty() && host.root(kDriveC) == rootsHome) {
        const bool homeReadable = !serving.home.empty() && access(serving.home.c_str(), R_OK | X_OK) == 0;
        host.map('C', homeReadable ? serving.home : "");
        if (!homeReadable) logf("no drive C: user %s has no home directory to read\n", serving.name.c_str());
    }
    // The mapped directories were checked with root's rights; the user served must read them too.
    for (int drive = 0; drive < DosHost::kDrives; ++drive) {
        const std::string& root = host.root(drive);
        if (root.empty() || access(root.c_str(), R_OK | X_OK) == 0) continue;
        std::fprintf(stderr, "iecdrive: drive %c: %s cannot be read by user %s (%s)\n", 'A' + drive, root.c_str(),
                     serving.name.c_str(), std::strerror(errno));
        _inputRefused = true;
    }
    return !_inputRefused;
}

bool Program::refusesToWriteAsRoot() const {
    std::string letters;
    for (int letter = 0; letter < DosHost::kDrives; ++letter)
        if (host.writable(letter) && !host.root(letter).empty())
            letters += std::string(letters.empty() ? "--write " : " --write ") + static_cast<char>('A' + letter);
    if (letters.empty() || !util_wouldServeAsRoot(user)) return false;
    // What the C64 saved would belong to root, with whatever mode it asked for.
    std::fprintf(console,
                 "iecdrive: will not serve as root with a drive open for writing (%s): what the C64 saves would "
                 "belong to root. Start it with sudo (it then serves as you) or with --user NAME.\n",
                 letters.c_str());
    return true;
}

int Program::runLatencyProbe() {
    LinuxInterrupts::claimProcessor(console, cpu);
    LinuxClock nanoseconds(false);
    LatencyProbe probe(nanoseconds, 1000);
    printLatencyReport(console, probe.run(static_cast<uint64_t>(latencySeconds * 1e6)), latencySeconds);
    return 0;
}

bool Program::startUp() {
    factory = std::make_unique<FileSystemFactory>(host, console);
    if (!buildPlatform()) return false;
    if (simulate) {
        // The simulated board's cable is always found, and calibrating a virtual clock tells
        // the user nothing: its lines are shown only if it was not found after all.
        char* text = nullptr;
        size_t length = 0;
        FILE* scratch = open_memstream(&text, &length);
        cable = std::make_unique<ParallelCable>(*ports, *clock, 0, kCableWiring, scratch ? scratch : console);
        if (scratch) std::fclose(scratch);
        if (!cable->detected() && text) std::fputs(text, console);
        std::free(text);
    } else {
        cable = std::make_unique<ParallelCable>(*ports, *clock, 0, kCableWiring, console);
    }
    if (!cable->detected()) return false;
    if (_realPorts) {
        // What this PC's stalls are against the C64's tightest window, before the C64 meets them.
        LinuxClock nanoseconds(false);
        LatencyProbe probe(nanoseconds, 1000);
        printStartupTiming(console, probe.run(static_cast<uint64_t>(kStartupProbeSeconds * 1e6)), kStartupProbeSeconds);
    }
    drive = std::make_unique<Drive>(factory.get(), device);
    char port[32];
    std::snprintf(port, sizeof port, "at %03xh", static_cast<unsigned>(cable->controlPort() - kRegControl));
    logf("device %d on %s %s: %s\n", device, simulate ? "the simulated bus, cable" : "the cable", port,
         driveMap(host).c_str());
    // The drive survey found no drive at all and has said so.
    if (drive->getDirList()->getCount() == 0) {
        drive.reset();
        return false;
    }
    return true;
}

int Program::run() {
    if (latencySeconds > 0) return runLatencyProbe();
    if (survey) {
        if (!buildPlatform()) return _inputRefused ? 2 : 1;
        if (simulate) std::fputs("port access: the simulated board\n", console);
        surveyPorts(*ports, console);
        return 0;
    }
    if (refusesToWriteAsRoot()) return 2;
    if (!startUp()) return _inputRefused ? 2 : 1;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return runOnScreen();
    // Headless: no screen, and in simulation the control socket in the idle turns.
    HeadlessUserInterface headless(drive.get(), [this]() { serveControlSocket(); });
    std::string message;
    StatusRow& row = openControlSocket(headless, message);
    if (!message.empty()) {
        std::fprintf(console, "%s\n", message.c_str());
        std::fflush(console);
    }
    runProtocol(headless, headless, row);
    return 0;
}

int Program::runOnScreen() {
    ScreenSession screen(drive.get(), *cable, _virtualClock, [this] { serveControlSocket(); });
    std::string message;
    StatusRow& row = openControlSocket(screen.statusRow(), message);
    if (!message.empty()) logf("%s\n", message.c_str());
    screen.setAboutLines(aboutLines(message));
    screen.run([&](UserInterface& userInterface, Keyboard& keys) { runProtocol(userInterface, keys, row); });
    return 0;
}

std::vector<std::string> Program::aboutLines(const std::string& socketMessage) const {
    std::vector<std::string> lines;
    for (size_t from = 0; from < socketMessage.size();) {
        const size_t feed = std::min(socketMessage.find('\n', from), socketMessage.size());
        lines.push_back(socketMessage.substr(from, feed - from));
        from = feed + 1;
    }
    lines.push_back(simulate ? "the simulated board's cable" : "the cable on the parallel port");
    lines.push_back("drive map:");
    for (int letter = 0; letter < DosHost::kDrives; ++letter)
        if (!host.root(letter).empty())
            lines.push_back(std::string("  ") + static_cast<char>('A' + letter) + ": " + host.root(letter));
    return lines;
}

GuiPlatform Program::screenPlatform(std::function<void()> idleWork) {
    return ScreenSession::platform(*cable, _virtualClock, std::move(idleWork));
}

bool Program::foundNoDrive() const { return cable && cable->detected() && !drive; }

C64Device& Program::virtualC64() {
    if (!c64) c64 = std::make_unique<C64Device>(*simBus, C64Device::Options());
    return *c64;
}

std::unique_ptr<C64Session> Program::c64Session(StatusRow& row) { return c64Session(row, timing); }

std::unique_ptr<C64Session> Program::c64Session(StatusRow& row, const ProtocolTiming& given) {
    auto session = std::make_unique<C64Session>(virtualC64(), drive.get(), [this] { protocol->run(); });
    buildProtocol(*session, *session, row, given);
    return session;
}

StatusRow& Program::openControlSocket(StatusRow& screen, std::string& message) {
    if (!simulate) return screen;
    C64Device* builtIn = noC64 && !c64 ? nullptr : &virtualC64();
    controlServer = std::make_unique<C64ControlServer>(builtIn, *simBus, screen);
    std::string error;
    if (!controlServer->open(error)) {
        message = "no control socket: " + error;
        controlServer.reset();
        return screen;
    }
    message = "control socket: " + controlServer->path();
    if (!controlServer->fixedPath().empty()) message += "\ncontrol socket also at " + controlServer->fixedPath();
    return *controlServer;
}

void Program::serveControlSocket() {
    if (controlServer && !controlServer->serve()) controlServer->waitForClient(1);
}

void Program::buildProtocol(UserInterface& userInterface, Keyboard& keys, StatusRow& row,
                            const ProtocolTiming& timing) {
    protocol = std::make_unique<Protocol>(cable.get(), &userInterface, drive.get(),
                                          ProtocolPlatform{*clock, *interrupts, keys, row}, timing);
}

void Program::runProtocol(UserInterface& userInterface, Keyboard& keys, StatusRow& row) {
    buildProtocol(userInterface, keys, row, timing);
    protocol->run();
    protocol.reset();
    controlServer.reset();
}
