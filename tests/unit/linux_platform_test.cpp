#include <gtest/gtest.h>

#include <string>

#include "platform/linux_interrupts.h"
#include "platform/linux_ports.h"
#include "test_support.h"

namespace {

TEST(LinuxPorts, PrinterTableComesFromTheParportDriver) {
    TempDir proc;
    makeDir(proc / "parport0");
    writeFile(proc / "parport0/base-addr", "888\t1912\n");
    makeDir(proc / "parport1");
    writeFile(proc / "parport1/base-addr", "632\t1656\n");
    makeDir(proc / "parport2");
    writeFile(proc / "parport2/base-addr", "not a number\n");
    makeDir(proc / "parport3");
    writeFile(proc / "parport3/base-addr", "70000\t0\n");
    uint16_t lpt[4] = {1, 1, 1, 1};
    util_readParportBases(proc.path(), lpt);
    EXPECT_EQ(lpt[0], 0x378);
    EXPECT_EQ(lpt[1], 0x278);
    EXPECT_EQ(lpt[2], 0) << "unreadable entry";
    EXPECT_EQ(lpt[3], 0) << "outside the port space";

    uint16_t none[4] = {1, 1, 1, 1};
    util_readParportBases(proc / "missing", none);
    for (uint16_t base : none) EXPECT_EQ(base, 0);
}

TEST(LinuxInterrupts, TheIsolatedCpuIsTheFirstOfTheKernelsList) {
    struct Case {
        const char* list;
        int cpu;
    };
    for (const Case& c : {Case{"3\n", 3}, Case{"2-5,7\n", 2}, Case{"12,14", 12}, Case{"\n", -1}, Case{"", -1},
                          Case{"x\n", -1}, Case{"99999\n", -1}})
        EXPECT_EQ(LinuxInterrupts::firstCpuOf(c.list), c.cpu) << c.list;
    TempDir sys;
    writeFile(sys / "isolated", "1-2\n");
    EXPECT_EQ(LinuxInterrupts::isolatedCpu((sys / "isolated").c_str()), 1);
    EXPECT_EQ(LinuxInterrupts::isolatedCpu((sys / "none").c_str()), -1);
}

}  // namespace
