#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/unpack_limit.h"
#include "gui/gui_platform.h"
#include "platform/dos_host.h"

#include "protocol/protocol.h"

class C64ControlServer;
class C64Device;
class C64Session;
class Clock;
class Drive;
class FileSystemFactory;
class Interrupts;
class Keyboard;
class ParallelCable;
class PortIO;
class SimBus;
class StatusRow;
class UserInterface;
class VirtualClock;

// What the command line chooses: the platform and the bus timing only, never what the drive answers.
struct ProgramOptions {
    bool simulate = false;
    bool noC64 = false;  // --simulate without the built-in C64, for a peer that plays one
    bool survey = false;  // print the port survey report and exit
    std::string logFile;  // --log FILE: a copy of the log
    int cpu = -1;         // the CPU the bus loop is pinned to; -1: an isolated one, if any
    double latencySeconds = 0;  // --latency: probe this PC's stalls that long and exit
    DosHost host = DosHost::withDefaults();  // with every --drive L=DIR applied
    std::string user;                        // --user NAME
    int64_t unpackLimit = kDefaultUnpackLimit;
    int device = 8;  // --device N
    ProtocolTiming timing;  // --timing NAME
};

// The device numbers a drive on the serial bus can have.
constexpr int kFirstDevice = 8, kLastDevice = 30;
// A device number as the command line gives it; false for anything but 8 to 30.
bool util_parseDevice(const char* text, int& device);

// What --version prints under each program's name and version: who holds the copyright and
// the licence.
extern const char kVersionLicence[];

// What a drive map from the command line cannot serve: a --write for a letter no --drive maps,
// or no drive at all (removals: the --drive L= options given, to name them). "" when it can.
std::string util_driveMapProblem(const DosHost& host, const std::string& removals);

// Parses the command line. Gives -1 when the program is to run, else the exit status:
// 0 after --help or --version (printed on out), 2 after a usage error (reported on err).
int parseProgramOptions(int argc, char** argv, ProgramOptions& options, FILE* out, FILE* err);

// The drive's long-lived objects. They are built in start-up order and declared in that
// order, so they are destroyed in reverse order on every way out of run(), which is what
// removes the temporary files behind open filesystems.
class Program {
public:
    explicit Program(const ProgramOptions& options, FILE* console = stdout);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // Console phase: the platform, the factory, the cable (detection and calibration) and
    // the drive, with their messages on the console. False when the program must end with
    // status 1 (no port access, no cable, no drive).
    bool startUp();
    // After a failed startUp(): the cable was there, but the drive survey found no drive.
    bool foundNoDrive() const;
    // After a failed startUp(): a drive of the command line cannot be read by the user served,
    // which is a usage error (status 2), said on standard error.
    bool inputRefused() const { return _inputRefused; }
    // startUp() and then the drive's run; gives the exit status. With survey, only the
    // platform and the port survey report, then status 0. Without a user interface set
    // beforehand the drive runs headless.
    int run();

    // The drive with the windowed user interface on the terminal: the window over the drive,
    // then the Protocol and its loop; run() takes it when standard input and output are a
    // terminal.
    int runOnScreen();
    // What the user interface needs of the platform built by startUp(), with `idleWork` run in
    // its every turn; in simulation the time `idleWork` takes is not the drive's.
    GuiPlatform screenPlatform(std::function<void()> idleWork);

    // --simulate: the virtual C64 on simBus, built with its default options unless set before.
    // With --no-c64 none is built unless set before.
    C64Device& virtualC64();
    // --simulate: the virtual C64 as the drive's only user, the Protocol built for it.
    // With the timing of the command line, or the one given.
    std::unique_ptr<C64Session> c64Session(StatusRow& row);
    std::unique_ptr<C64Session> c64Session(StatusRow& row, const ProtocolTiming& given);
    // --simulate: the virtual C64 and its control socket, which passes the status row on to
    // `screen`. Gives the row the protocol is to write to.
    StatusRow& openControlSocket(StatusRow& screen, std::string& message);
    // One idle turn's work of the control socket: sleeps a little when no client is there.
    void serveControlSocket();

    // The Protocol over the cable, the user interface and the drive, once the drive and the
    // user interface are built.
    void buildProtocol(UserInterface& userInterface, Keyboard& keys, StatusRow& row,
                       const ProtocolTiming& timing = ProtocolTiming());
    // Builds the Protocol and runs its loop until the user ends it; then the Protocol and the
    // control socket are gone.
    void runProtocol(UserInterface& userInterface, Keyboard& keys, StatusRow& row);

    FILE* const console;
    DosHost host;
    std::string user;  // --user: whom to serve as when started as root
    bool simulate;
    bool noC64;
    bool survey;
    int cpu;
    double latencySeconds;
    int device;
    ProtocolTiming timing;

    // The platform. startUp() builds the simulated board (--simulate: one SPP at 378h as
    // LPT1, its cable on simBus, virtual time) or opens the machine's ports and clock,
    // unless clock and ports were set beforehand.
    std::unique_ptr<SimBus> simBus;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<PortIO> ports;
    std::unique_ptr<Interrupts> interrupts;
    // --simulate: the virtual C64 on simBus.
    std::unique_ptr<C64Device> c64;

    std::unique_ptr<FileSystemFactory> factory;
    std::unique_ptr<ParallelCable> cable;
    std::unique_ptr<Drive> drive;
    std::unique_ptr<C64ControlServer> controlServer;
    std::unique_ptr<Protocol> protocol;

private:
    bool buildPlatform();
    // Once the platform holds what needs root: serve as the user chosen (see
    // util_dropPrivileges); false when the drive must not run.
    bool giveUpRoot();
    // Started as root with a drive open for writing and no one else to serve as: says so.
    bool refusesToWriteAsRoot() const;
    // --latency: the probe on this PC, with the processor claimed as the drive claims it.
    int runLatencyProbe();
    // The About box's lines: the control socket (socketMessage, as openControlSocket gave
    // it), the cable and the drive map.
    std::vector<std::string> aboutLines(const std::string& socketMessage) const;

    // The simulated board's clock when buildPlatform() built it, paced to real time while the
    // user interface runs; null on the machine's clock or on one set beforehand.
    VirtualClock* _virtualClock = nullptr;
    bool _realPorts = false;  // buildPlatform() opened the machine's ports
    bool _inputRefused = false;
};
