#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/drive.h"
#include "link/parallel_cable.h"
#include "memory_console.h"
#include "program.h"
#include "sim/sim_board.h"
#include "sim/virtual_clock.h"
#include "test_support.h"
#include "time_print.h"

using namespace time_literals;

namespace {

// The port survey of a board with one SPP port at 378h, the BIOS's LPT1.
const char* const kPortReport =
    "checking ports...\n"
    "\t3bch: N/A\n"
    "\t378h: SPP (LPT1)\n"
    "\t278h: N/A\n"
    "\t268h: N/A\n"
    "\t27ch: N/A\n"
    "\t26ch: N/A\n";

struct ParseCase {
    std::vector<const char*> args;
    int status;
    const char* out;  // start of what goes to out; empty: nothing goes there
    const char* err;  // start of what goes to err; empty: nothing goes there
};

// Whether text starts with start, or is empty when start is.
bool startsAs(const std::string& text, const std::string& start) {
    return start.empty() ? text.empty() : text.rfind(start, 0) == 0;
}

TEST(ProgramOptions, ParsesTheCommandLine) {
    const ParseCase cases[] = {
        {{}, -1, "", ""},
        {{"--simulate"}, -1, "", ""},
        {{"--help"}, 0, "usage: iecdrive [--simulate [--no-c64]] [--drive L=DIR]... [--write L]... [--device N] [--log FILE] [--cpu N]\n"
                        "                [--survey | --latency [SECONDS]]\n",
         ""},
        {{"--no-c64", "--simulate"}, -1, "", ""},
        {{"--no-c64"}, 2, "", "iecdrive: only with --simulate: '--no-c64'\n"},
        {{"--cpu", "3"}, -1, "", ""},
        {{"--cpu"}, 2, "", "iecdrive: missing N after '--cpu'\n"},
        {{"--cpu", "-1"}, 2, "", "iecdrive: bad CPU number '-1'\n"},
        {{"--cpu", "2x"}, 2, "", "iecdrive: bad CPU number '2x'\n"},
        {{"--latency"}, -1, "", ""},
        {{"--latency", "2.5", "--cpu", "1"}, -1, "", ""},
        {{"--latency", "0"}, 2, "", "iecdrive: bad number of seconds '0'\n"},
        {{"--latency", "--simulate"}, 2, "", "iecdrive: --latency measures this PC, not with '--simulate'\n"},
        {{"--survey"}, -1, "", ""},
        {{"--version"}, 0, "iecdrive " IECDRIVE_VERSION "\nCopyright 2026-2027 the iecdrive developers.\nLicence: GNU General Public License, version 2", ""},
        {{"--simulate", "--version"}, 0, "iecdrive ", ""},
        {{"--real"}, 2, "", "iecdrive: unknown option '--real'\nTry 'iecdrive --help'.\n"},
        {{"--drive"}, 2, "", "iecdrive: missing L=DIR after '--drive'\n"},
        {{"--drive", "CC=/tmp"}, 2, "", "iecdrive: --drive CC=/tmp: bad drive mapping (expected L=DIR)\n"},
        {{"--drive", "C=/etc/passwd"}, 2, "", "iecdrive: --drive C=/etc/passwd: not a directory\n"},
        {{"--drive", "C=/nonexistent-iecdrive"}, 2, "", "iecdrive: --drive C=/nonexistent-iecdrive: no such directory\n"},
        {{"--log"}, 2, "", "iecdrive: missing FILE after '--log'\n"},
        {{"--write", "C"}, -1, "", ""},
        {{"--write", "z:"}, -1, "", ""},
        {{"--write", "Q"}, 2, "", "iecdrive: --write Q: no drive Q: is mapped (map it with --drive Q=DIR)\n"},
        {{"--write", "q:", "--drive", "Q=/"}, -1, "", ""},
        {{"--drive", "C=", "--drive", "Z="}, 2, "", "iecdrive: --drive C= --drive Z=: no drive is left (map one with --drive L=DIR)\n"},
        {{"--write"}, 2, "", "iecdrive: missing drive letter after '--write'\n"},
        {{"--write", "CD"}, 2, "", "iecdrive: bad drive letter (expected L) 'CD'\n"},
        {{"--write", "1"}, 2, "", "iecdrive: bad drive letter (expected L) '1'\n"},
        {{"--device", "30"}, -1, "", ""},
        {{"--device"}, 2, "", "iecdrive: missing N after '--device'\n"},
        {{"--device", "7"}, 2, "", "iecdrive: bad device number (expected 8 to 30) '7'\n"},
        {{"--device", "31"}, 2, "", "iecdrive: bad device number (expected 8 to 30) '31'\n"},
        {{"--device", "9x"}, 2, "", "iecdrive: bad device number (expected 8 to 30) '9x'\n"},
        {{"--timing", "sprites"}, -1, "", ""},
        {{"--timing"}, 2, "", "iecdrive: missing NAME after '--timing'\n"},
        {{"--timing", "fast"}, 2, "", "iecdrive: bad timing (expected default or sprites) 'fast'\n"},
    };
    for (const ParseCase& c : cases) {
        std::vector<char*> argv{const_cast<char*>("iecdrive")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        ProgramOptions options;
        MemoryConsole out, err;
        EXPECT_EQ(parseProgramOptions(static_cast<int>(argv.size()), argv.data(), options, out.file(), err.file()),
                  c.status)
            << c.args.size();
        EXPECT_TRUE(startsAs(out.text(), c.out)) << out.text();
        EXPECT_TRUE(startsAs(err.text(), c.err)) << err.text();
    }
}

TEST(ProgramOptions, OnlyTheDrivesNamedByWriteAreWritable) {
    char* argv[] = {const_cast<char*>("iecdrive"), const_cast<char*>("--write"), const_cast<char*>("c"),
                    const_cast<char*>("--write"), const_cast<char*>("E:"), const_cast<char*>("--drive"),
                    const_cast<char*>("E=/")};
    ProgramOptions options;
    EXPECT_EQ(parseProgramOptions(7, argv, options, stdout, stderr), -1);
    for (int d = 0; d < DosHost::kDrives; ++d) EXPECT_EQ(options.host.writable(d), d == 2 || d == 4) << d;
}

TEST(ProgramOptions, TimingByName) {
    // The talker's phases for sprites are longer; the rest of the timing stays.
    const ProtocolTiming sprites = ProtocolTiming::sprites(), standard;
    EXPECT_GT(sprites.firstBitSetupUs, standard.firstBitSetupUs);
    EXPECT_GT(sprites.halfBitUs, standard.halfBitUs);
    EXPECT_EQ(sprites.byteGapUs, standard.byteGapUs);
    EXPECT_TRUE(sprites.survivesSprites());
    EXPECT_FALSE(standard.survivesSprites());
    const struct {
        std::vector<const char*> args;
        ProtocolTiming timing;
    } cases[] = {{{}, standard}, {{"--timing", "sprites"}, sprites}, {{"--timing", "sprites", "--timing", "default"}, standard}};
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("iecdrive")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        ProgramOptions options;
        ASSERT_EQ(parseProgramOptions(static_cast<int>(argv.size()), argv.data(), options, stdout, stderr), -1);
        EXPECT_TRUE(options.timing == c.timing) << c.args.size();
        EXPECT_TRUE(Program(options).timing == c.timing) << c.args.size();
    }
}

TEST(ProgramOptions, CpuAndLatencyProbe) {
    struct Case {
        std::vector<const char*> args;
        int cpu;
        double seconds;
    };
    for (const Case& c : {Case{{}, -1, 0}, Case{{"--cpu", "0"}, 0, 0}, Case{{"--latency"}, -1, 10},
                          Case{{"--latency", "0.5", "--cpu", "7"}, 7, 0.5}}) {
        std::vector<char*> argv{const_cast<char*>("iecdrive")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        ProgramOptions options;
        MemoryConsole out, err;
        ASSERT_EQ(parseProgramOptions(static_cast<int>(argv.size()), argv.data(), options, out.file(), err.file()), -1);
        EXPECT_EQ(options.cpu, c.cpu);
        EXPECT_EQ(options.latencySeconds, c.seconds);
    }
}

TEST(ProgramOptions, DriveMappingsOverrideTheDefaults) {
    TempDir dir;
    std::string c = "C=" + dir.path(), d = "D=" + dir.path() + "/";
    char* argv[] = {const_cast<char*>("iecdrive"), const_cast<char*>("--drive"), c.data(),
                    const_cast<char*>("--simulate"), const_cast<char*>("--drive"), d.data()};
    ProgramOptions options;
    EXPECT_EQ(parseProgramOptions(6, argv, options, stdout, stderr), -1);
    EXPECT_TRUE(options.simulate);
    EXPECT_EQ(options.host.root(2), dir.path());
    EXPECT_EQ(options.host.root(3), dir.path());
    EXPECT_EQ(options.host.root(25), "/");
}

TEST(Program, SimulatedStartUpFindsTheCableAndBuildsTheDrive) {
    TempDir dir;
    ProgramOptions options;
    options.simulate = true;
    options.host = DosHost();
    options.host.map('C', dir.path());
    options.host.setWritable('C');
    MemoryConsole console;
    Program program(options, console.file());
    LogCapture log;
    ASSERT_TRUE(program.startUp());
    // The simulated cable is always there and its clock virtual: no calibration to tell of.
    EXPECT_EQ(console.text(), "checking devices... C ok, found 1 device.\n");
    // The log says what serves the C64: the device, the bus, the drives and which may be written.
    EXPECT_NE(log.text().find("device 8 on the simulated bus, cable at 378h: C: " + dir.path() + " (writable)\n"),
              std::string::npos)
        << log.text();
    ASSERT_TRUE(program.drive);
    EXPECT_EQ(program.drive->getDevice(), 8);
    EXPECT_EQ(program.cable->control() & (kCableWiring.lineMask() | kControlIrqEnableBit), 0);
}

TEST(Program, SurveyPrintsTheReportAndBuildsNothingElse) {
    char* argv[] = {const_cast<char*>("iecdrive"), const_cast<char*>("--survey"), const_cast<char*>("--simulate")};
    ProgramOptions options;
    ASSERT_EQ(parseProgramOptions(3, argv, options, stdout, stderr), -1);
    MemoryConsole console;
    Program program(options, console.file());
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(console.text(), std::string("port access: the simulated board\n") + kPortReport);
    EXPECT_FALSE(program.cable);
    EXPECT_FALSE(program.drive);
}

TEST(Program, WithoutCableReportsThePortsAndEndsWithStatus1) {
    ProgramOptions options;
    MemoryConsole console;
    Program program(options, console.file());
    auto clock = std::make_unique<VirtualClock>();
    auto board = std::make_unique<SimBoard>(*clock);
    board->addPort(0x378, SimBoard::Kind::kSPP);
    board->setBiosPort(1, 0x378);
    VirtualClock* time = clock.get();
    program.clock = std::move(clock);
    program.ports = std::move(board);
    EXPECT_EQ(program.run(), 1);
    EXPECT_EQ(console.text(), std::string("couldn't detect cable.\n") + kPortReport);
    EXPECT_FALSE(program.drive) << "nothing after the cable is built";
    EXPECT_GE(time->now(), 5_s) << "five seconds to read the report";
}

}  // namespace
