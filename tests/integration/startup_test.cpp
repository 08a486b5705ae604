#include <gtest/gtest.h>

#include <string>

#include "memory_console.h"
#include "platform/port_access.h"
#include "program.h"
#include "test_support.h"

namespace {

// Runs iecdrive with args, standard output and error into files of dir; gives the status.
int runDrive(const TempDir& dir, const std::string& args) {
    return run("'" + binDir() + "/iecdrive' " + args + " >'" + (dir / "out") + "' 2>'" +
               (dir / "err") + "' </dev/null");
}

TEST(StartUp, HelpVersionAndUsageErrors) {
    TempDir dir;
    EXPECT_EQ(runDrive(dir, "--version"), 0);
    EXPECT_EQ(readFile(dir / "out"), std::string("iecdrive " IECDRIVE_VERSION "\n") + kVersionLicence);
    EXPECT_NE(readFile(dir / "out").find("GNU General Public License, version 2 or (at your choice) any later"),
              std::string::npos);
    EXPECT_EQ(runDrive(dir, "--help"), 0);
    EXPECT_EQ(readFile(dir / "out").rfind("usage: iecdrive [--simulate [--no-c64]] [--drive L=DIR]... [--write L]... [--device N] [--log FILE] [--cpu N]\n"
                                          "                [--survey | --latency [SECONDS]]\n", 0), 0u);
    EXPECT_EQ(runDrive(dir, "--simulate --cable 378"), 2);
    EXPECT_EQ(readFile(dir / "out"), "");
    EXPECT_EQ(readFile(dir / "err"), "iecdrive: unknown option '--cable'\nTry 'iecdrive --help'.\n");
}

// What cannot be used is refused before anything starts, naming what was given.
TEST(StartUp, UnusableDriveOrLogIsRefusedWithStatus2) {
    TempDir dir;
    EnvOverride home("HOME", dir.path().c_str());
    const struct {
        std::string args;
        std::string err;
    } cases[] = {
        {"--simulate --drive C=/etc/shadow", "iecdrive: --drive C=/etc/shadow: not a directory\n"},
        {"--simulate --drive 'C=~/iecdrive-nowhere'",
         "iecdrive: --drive C=~/iecdrive-nowhere: no such directory (" + dir / "iecdrive-nowhere" + ")\n"},
        {"--simulate --log " + quote(dir / "no/such/dir/log"), "iecdrive: --log " + dir / "no/such/dir/log" +
                                                                     ": No such file or directory\n"},
        {"--simulate --write Q", "iecdrive: --write Q: no drive Q: is mapped (map it with --drive Q=DIR)\n"},
        {"--simulate --drive C=", "iecdrive: --drive Z= --drive C=: no drive is left (map one with --drive L=DIR)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runDrive(dir, "--drive Z= " + c.args), 2) << c.args;
        EXPECT_EQ(readFile(dir / "out"), "") << c.args;
        EXPECT_EQ(readFile(dir / "err"), c.err) << c.args;
    }
}

TEST(StartUp, WithoutPortAccessTheProgramSaysWhyAndEndsWithStatus1) {
    MemoryConsole probe;
    if (util_openMachinePorts(probe.file(), false)) GTEST_SKIP() << "this process may touch the real ports";
    TempDir dir;
    EXPECT_EQ(runDrive(dir, ""), 1);
    EXPECT_EQ(readFile(dir / "out"), probe.text()) << "the message goes to standard output";
    EXPECT_EQ(readFile(dir / "err"), "");
    // No report can be made: a survey that did not happen is no success.
    EXPECT_EQ(runDrive(dir, "--survey"), 1);
    EXPECT_EQ(readFile(dir / "out"), probe.text());
}

TEST(StartUp, TheLatencyProbeNeedsNoPortsAndPrintsItsHistogramAndPrediction) {
    TempDir dir;
    ASSERT_EQ(runDrive(dir, "--latency 0.2"), 0) << readFile(dir / "err");
    const std::string out = readFile(dir / "out");
    for (const char* line : {"real-time scheduling: ", "stalls between two clock reads (", "          < 2 µs ",
                             "       >= 5000 µs ", "worst stall: ", "predicted: ", "  a bit while the C64 talks "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
