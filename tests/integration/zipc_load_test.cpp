#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"
#include "zipc_support.h"

namespace {

// Runs the virtual C64 against a drive whose C: is the set's directory, entered into member;
// gives its exit status, with what it printed on standard error in err.
int c64(const ZipCodeSet& set, const std::string& member, const std::string& command, std::string& err) {
    int status = run("'" + binDir() + "/iecdrive-c64' --drive C='" + set.dir.path() +
                     "' --cd C: --cd '" + member + "' " + command + " >/dev/null 2>'" + set.path("err") + "'");
    err = readFile(set.path("err"));
    return status;
}

// Every program of a ZipCode set arrives byte for byte over the simulated bus, through
// every member of the set. (The sparse set keeps the bus time short; what the full disk's
// four files hold is checked where the set is served.)
TEST(ZipCodeLoad, EveryProgramLoadsOverTheBus) {
    ZipCodeSet set(false);
    std::string err;
    for (const char* member : {"1!GAME", "2!GAME", "3!GAME", "4!GAME"}) {
        for (const auto& [name, bytes] : set.programs) {
            std::remove(set.path("loaded").c_str());
            EXPECT_EQ(c64(set, member, "load '" + name + "' -o '" + set.path("loaded") + "'", err), 0)
                << name << " through " << member << "\n" << err;
            EXPECT_EQ(readFile(set.path("loaded")), bytes) << name << " through " << member;
        }
    }
    // A SEQ file is listed but does not load.
    EXPECT_EQ(c64(set, "3!GAME", "load DATA", err), 4) << err;

    // A program of many sectors, from the full disk.
    ZipCodeSet full;
    const auto& [name, bytes] = full.programs[1];
    ASSERT_EQ(name, "RUNS");
    EXPECT_EQ(c64(full, "4!GAME", "load RUNS -o '" + full.path("loaded") + "'", err), 0) << err;
    EXPECT_EQ(readFile(full.path("loaded")), bytes);
}

}  // namespace
