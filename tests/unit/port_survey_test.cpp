#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "link/port_survey.h"
#include "memory_console.h"
#include "sim/sim_board.h"
#include "sim/virtual_clock.h"

namespace {

using Kind = SimBoard::Kind;

std::string surveyText(SimBoard& board) {
    MemoryConsole console;
    surveyPorts(board, console.file());
    return console.text();
}

struct ClassCase {
    const char* what;
    void (*build)(SimBoard&);
    uint16_t base;
    int expected;
};

const ClassCase kClassCases[] = {
    {"nothing at 378h", [](SimBoard&) {}, 0x378, kPortNone},
    {"SPP at 378h", [](SimBoard& b) { b.addPort(0x378, Kind::kSPP); }, 0x378, kPortSPP},
    {"PS/2 at 378h", [](SimBoard& b) { b.addPort(0x378, Kind::kPS2); }, 0x378, kPortPS2},
    {"EPP at 378h", [](SimBoard& b) { b.addPort(0x378, Kind::kEPP); }, 0x378, kPortEPP},
    {"EPP whose timeout never clears",
     [](SimBoard& b) {
         b.addPort(0x378, Kind::kEPP);
         b.setEppTimeoutSticky(0x378, true);
     },
     0x378, kPortPS2},
    {"EPP needing control 00h", [](SimBoard& b) { b.addPort(0x378, Kind::kEPPControl0); }, 0x378, kPortECP},
    {"ECP with ECR at 278h", [](SimBoard& b) { b.addPort(0x278, Kind::kECP); }, 0x278, kPortECR},
    {"EPP at 3BCh is only probed as PS/2", [](SimBoard& b) { b.addPort(0x3bc, Kind::kEPP); }, 0x3bc, kPortPS2},
    {"ECP at 268h is only probed as PS/2", [](SimBoard& b) { b.addPort(0x268, Kind::kECP); }, 0x268, kPortPS2},
    {"SPP at a base that is no candidate", [](SimBoard& b) { b.addPort(0x2bc, Kind::kSPP); }, 0x2bc, kPortNone},
    {"SPP of a PCIe card the kernel lists",
     [](SimBoard& b) {
         b.addPort(0xe010, Kind::kSPP);
         b.setBiosPort(1, 0xe010);
     },
     0xe010, kPortSPP},
    {"ECP card the kernel lists is only probed as PS/2",
     [](SimBoard& b) {
         b.addPort(0xe010, Kind::kECP);
         b.setBiosPort(1, 0x378);
         b.setBiosPort(2, 0xe010);
     },
     0xe010, kPortPS2},
    {"278h decoded again at 27Ch",
     [](SimBoard& b) {
         b.addPort(0x278, Kind::kSPP);
         b.addMirror(0x27c, 0x278);
     },
     0x27c, kPortMirror},
    {"two SPPs at 278h and 27Ch",
     [](SimBoard& b) {
         b.addPort(0x278, Kind::kSPP);
         b.addPort(0x27c, Kind::kSPP);
     },
     0x27c, kPortSPP},
    {"SPP at 27Ch alone", [](SimBoard& b) { b.addPort(0x27c, Kind::kSPP); }, 0x27c, kPortSPP},
    {"SPP on the floating EPP registers of 278h",
     [](SimBoard& b) {
         b.addPort(0x278, Kind::kEPP);
         b.addPort(0x27c, Kind::kSPP);
     },
     0x27c, kPortClash},
    {"SPP on the latching EPP registers of 278h",
     [](SimBoard& b) {
         b.addPort(0x278, Kind::kEPP);
         b.setEppDataLatches(0x278, true);
         b.addPort(0x27c, Kind::kSPP);
     },
     0x27c, kPortClash},
    {"latching EPP registers alone", [](SimBoard& b) {
         b.addPort(0x278, Kind::kEPP);
         b.setEppDataLatches(0x278, true);
     },
     0x27c, kPortNone},
    {"floating EPP registers alone", [](SimBoard& b) { b.addPort(0x278, Kind::kEPP); }, 0x27c, kPortNone},
    {"SPP above an ECP port",
     [](SimBoard& b) {
         b.addPort(0x278, Kind::kECP);
         b.addPort(0x27c, Kind::kSPP);
     },
     0x27c, kPortClash},
};

TEST(PortSurvey, ClassifiesSimulatedBoards) {
    for (const ClassCase& c : kClassCases) {
        VirtualClock clock;
        SimBoard board(clock);
        c.build(board);
        EXPECT_EQ(classifyPort(board, c.base), c.expected) << c.what;
    }
}

TEST(PortSurvey, EcpModeNamesTheEcrModeField) {
    for (int mode = 0; mode < 8; ++mode) {
        VirtualClock clock;
        SimBoard board(clock);
        board.addPort(0x378, Kind::kECP);
        board.setEcpMode(0x378, mode);
        EXPECT_EQ(ecpMode(board, 0x378), mode + 1) << mode;
        EXPECT_EQ(board.in(0x77a) >> 5, mode) << "the probe restores the ECR";
    }
    VirtualClock clock;
    SimBoard board(clock);
    board.addPort(0x378, Kind::kEPP);
    EXPECT_EQ(ecpMode(board, 0x378), 0);
}

TEST(PortSurvey, EppControlWordShowsWhichBitsEnableEpp) {
    VirtualClock clock;
    SimBoard board(clock);
    board.addPort(0x378, Kind::kEPPControl0);
    board.addPort(0x278, Kind::kEPP);
    EXPECT_STREQ(eppControlWord(board, 0x378), "XX0XX0XX");
    EXPECT_EQ(board.in(0x37a) & 0x24, 0) << "the last passing word stays in the register";
    EXPECT_STREQ(eppControlWord(board, 0x278), "XX0XXXXX");
    board.addPort(0x3bc, Kind::kSPP);
    EXPECT_STREQ(eppControlWord(board, 0x3bc), "!!!!!!!!");
}

TEST(PortSurvey, BiosTableGivesZeroOutsideLpt1To4) {
    VirtualClock clock;
    SimBoard board(clock);
    for (int n = 1; n <= 4; ++n) board.setBiosPort(n, static_cast<uint16_t>(0x100 * n));
    EXPECT_EQ(biosPortBase(board, 0), 0);
    EXPECT_EQ(biosPortBase(board, 1), 0x100);
    EXPECT_EQ(biosPortBase(board, 4), 0x400);
    EXPECT_EQ(biosPortBase(board, 5), 0);
}

TEST(PortSurvey, ReportOfAnEmptyBoard) {
    VirtualClock clock;
    SimBoard board(clock);
    EXPECT_EQ(surveyText(board),
              "checking ports...\n"
              "\t3bch: N/A\n"
              "\t378h: N/A\n"
              "\t278h: N/A\n"
              "\t268h: N/A\n"
              "\t27ch: N/A\n"
              "\t26ch: N/A\n");
}

TEST(PortSurvey, ReportNamesPortsModesAndBiosEntries) {
    VirtualClock clock;
    SimBoard board(clock);
    board.addPort(0x3bc, Kind::kSPP);
    board.addPort(0x378, Kind::kECP);
    board.setEcpMode(0x378, 1);
    board.addPort(0x278, Kind::kSPP);
    board.addMirror(0x27c, 0x278);
    board.addPort(0x268, Kind::kPS2);
    board.setBiosPort(1, 0x378);
    board.setBiosPort(2, 0x378);
    board.setBiosPort(3, 0x3bc);
    EXPECT_EQ(surveyText(board),
              "checking ports...\n"
              "\t3bch: SPP (LPT3)\n"
              "\t378h: EPPc (LPT1) (LPT2), ECP mode: Byte Mode\n"
              "\t278h: SPP\n"
              "\t268h: PS/2\n"
              "\t27ch: *** mirrored port from 278h\n"
              "\t26ch: N/A\n");
}

TEST(PortSurvey, ReportAddsTheKernelsPortsOutsideTheClassicBasesOnceEach) {
    VirtualClock clock;
    SimBoard board(clock);
    board.addPort(0x378, Kind::kSPP);
    board.addPort(0xe010, Kind::kPS2);
    board.addPort(0xd000, Kind::kSPP);
    board.setBiosPort(1, 0x378);
    board.setBiosPort(2, 0xe010);
    board.setBiosPort(3, 0xe010);
    board.setBiosPort(4, 0xd000);
    EXPECT_EQ(surveyText(board),
              "checking ports...\n"
              "\t3bch: N/A\n"
              "\t378h: SPP (LPT1)\n"
              "\t278h: N/A\n"
              "\t268h: N/A\n"
              "\t27ch: N/A\n"
              "\t26ch: N/A\n"
              "\te010h: PS/2 (LPT2) (LPT3)\n"
              "\td000h: SPP (LPT4)\n");
}

TEST(PortSurvey, ReportOfEppPortsAndAClash) {
    VirtualClock clock;
    SimBoard board(clock);
    board.addPort(0x3bc, Kind::kSPP);
    board.addPort(0x378, Kind::kEPPControl0);
    board.addPort(0x278, Kind::kEPP);
    board.addPort(0x27c, Kind::kSPP);
    // The table ends at its first empty entry: LPT3 is never looked at.
    board.setBiosPort(1, 0x278);
    board.setBiosPort(3, 0x3bc);
    EXPECT_EQ(surveyText(board),
              "checking ports...\n"
              "\t3bch: SPP\n"
              "\t378h: ECP, EPP enable control word: XX0XX0XX\n"
              "\t278h: EPP (LPT1)\n"
              "\t268h: N/A\n"
              "\t27ch: *** conflict with an EPP or ECP(EPP-Mode) port at 278h\n"
              "\t26ch: N/A\n");
}

}  // namespace
