#include <gtest/gtest.h>

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "link/parallel_cable.h"
#include "link/port_survey.h"
#include "memory_console.h"
#include "platform/ppdev_ports.h"
#include "sim/bus_faults.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/sim_parport.h"
#include "sim/virtual_clock.h"
#include "time_print.h"

using namespace time_literals;

namespace {

using Kind = SimBoard::Kind;

constexpr uint8_t kCtrlAtn = 0x01;  // ATN's control bit

// A simulated board and the ppdev driver's view of it: /dev/parportN claimed for each
// base of `claimed`, the printer-port table as the kernel lists the board's ports.
struct PpdevBoard {
    PpdevBoard() : clock(&bus), board(clock) {}

    // Lists `bases` as LPT1, LPT2, ... and claims those of `claimed`.
    void open(const std::vector<uint16_t>& bases, const std::vector<uint16_t>& claimed) {
        uint16_t lpt[4] = {};
        for (size_t n = 0; n < bases.size(); ++n) {
            lpt[n] = bases[n];
            board.setBiosPort(static_cast<int>(n + 1), bases[n]);
        }
        std::vector<PpdevPortIO::Port> ports;
        for (uint16_t base : claimed) {
            auto device = std::make_unique<SimParportDevice>(board, base);
            EXPECT_EQ(device->request(PPCLAIM, nullptr), 0);
            ports.push_back({base, std::move(device)});
        }
        io = std::make_unique<PpdevPortIO>(std::move(ports), lpt);
    }

    SimBus bus;
    VirtualClock clock;
    SimBoard board;
    std::unique_ptr<PpdevPortIO> io;
};

TEST(PpdevPorts, TheSurveyRunsOverTheDriverAndSeesOnlyTheRegistersItOffers) {
    struct Case {
        const char* what;
        Kind kind;
        const char* line;
    };
    // ppdev reaches data, status and control alone: the EPP registers and the ECR are out
    // of its reach, so such ports show as the PS/2 port each of them also is.
    const Case cases[] = {
        {"SPP", Kind::kSPP, "\t378h: SPP (LPT1)\n"},
        {"PS/2", Kind::kPS2, "\t378h: PS/2 (LPT1)\n"},
        {"EPP", Kind::kEPP, "\t378h: PS/2 (LPT1)\n"},
        {"ECP", Kind::kECP, "\t378h: PS/2 (LPT1)\n"},
    };
    for (const Case& c : cases) {
        PpdevBoard p;
        p.board.addPort(0x378, c.kind);
        p.open({0x378}, {0x378});
        MemoryConsole console;
        surveyPorts(*p.io, console.file());
        EXPECT_EQ(console.text(), std::string("checking ports...\n\t3bch: not reachable this way\n") + c.line +
                                      "\t278h: not reachable this way\n\t268h: not reachable this way\n"
                                      "\t27ch: not reachable this way\n\t26ch: not reachable this way\n")
            << c.what;
    }
}

TEST(PpdevPorts, APortTheKernelListsButThisProcessCouldNotClaimIsNotReportedAsAbsent) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.addPort(0xe010, Kind::kSPP);  // a PCIe card, its base from the bus
    p.open({0x378, 0xe010}, {0xe010});
    MemoryConsole console;
    surveyPorts(*p.io, console.file());
    const std::string text = console.text();
    EXPECT_NE(text.find("\t378h: not reachable this way (LPT1)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\te010h: SPP (LPT2)\n"), std::string::npos) << text;
}

TEST(PpdevPorts, TheDriversControlRegisterNeverShowsAnotherDevicesPull) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.plugCable(0x378, p.bus);
    p.open({0x378}, {0x378});
    LinePulseDevice c64(p.bus, {{p.clock.now(), Line::Atn, Nanoseconds::never()}});
    EXPECT_EQ(p.board.in(0x37a) & kCtrlAtn, kCtrlAtn) << "the pins";
    EXPECT_EQ(p.io->in(0x37a) & kCtrlAtn, 0) << "the driver's copy";
}

TEST(PpdevPorts, ACableWithoutTheStatusWiresIsFoundButRefused) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.plugCable(0x378, p.bus);
    p.open({0x378}, {0x378});
    MemoryConsole console;
    ParallelCable cable(*p.io, p.clock, 0, kCableWiring, console.file());
    EXPECT_FALSE(cable.detected());
    const std::string text = console.text();
    EXPECT_EQ(text.rfind("cable found at 378h, but this port access cannot read the bus lines", 0), 0u) << text;
    EXPECT_NE(text.find("pins 10, 12 and 13"), std::string::npos) << text;
    EXPECT_NE(text.find("ioperm or /dev/port"), std::string::npos) << text;
    EXPECT_EQ(text.find("calibrating"), std::string::npos) << text;
    EXPECT_EQ(text.find("couldn't detect cable."), std::string::npos) << text;
    EXPECT_LT(p.clock.now(), 1_s) << "no pause: the reason is given, not a survey to read";
    EXPECT_EQ(p.bus.outputs(0), Lines()) << "every line let go again";
}

TEST(PpdevPorts, WithTheStatusWiresTheCableReadsTheLinesThere) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.plugCable(0x378, p.bus);
    p.board.wireStatusReadBack(0x378);
    p.open({0x378}, {0x378});
    MemoryConsole console;
    ParallelCable cable(*p.io, p.clock, 0, kCableWiring, console.file());
    ASSERT_TRUE(cable.detected()) << console.text();
    EXPECT_TRUE(cable.linesOnStatus());
    EXPECT_EQ(console.text().rfind("cable detected at 378h, lines read on the status inputs.\n", 0), 0u)
        << console.text();
    EXPECT_EQ(cable.getLines(Lines::all()), Lines());

    const Nanoseconds start = p.clock.now();
    LinePulseDevice c64(p.bus,
                        {{start + 300_us, Line::Atn, 100_us}, {start + 500_us, Line::Clock, Nanoseconds::never()}});
    EXPECT_TRUE(cable.waitLines(Line::Atn, Line::Atn).met);
    EXPECT_GE(p.clock.now() - start, 300_us);
    EXPECT_LT(p.clock.now() - start, 310_us);
    EXPECT_TRUE(cable.waitLines(Line::Atn | Line::Clock, Line::Clock).met);
    EXPECT_GE(p.clock.now() - start, 500_us);
    cable.setLines(Line::Data, Line::Data);
    EXPECT_EQ(p.bus.outputs(0), Line::Data);
    EXPECT_EQ(cable.getLines(Lines::all()), Line::Clock | Line::Data);
}

TEST(PpdevPorts, StatusWiresThatDoNotFollowEachLineAreRefused) {
    struct Case {
        const char* what;
        Line heldByOthers;  // for the whole detection
    };
    // Swapped or missing wires look the same: some input does not follow its line.
    for (const Case& c : {Case{"DATA held by another device", Line::Data}, Case{"CLOCK held", Line::Clock},
                          Case{"ATN held", Line::Atn}}) {
        PpdevBoard p;
        p.board.addPort(0x378, Kind::kSPP);
        p.board.plugCable(0x378, p.bus);
        p.board.wireStatusReadBack(0x378);
        p.open({0x378}, {0x378});
        LinePulseDevice other(p.bus, {{0_ns, c.heldByOthers, Nanoseconds::never()}});
        MemoryConsole console;
        ParallelCable cable(*p.io, p.clock, 0, kCableWiring, console.file());
        EXPECT_FALSE(cable.detected()) << c.what;
        EXPECT_EQ(console.text().rfind("cable found at 378h, but", 0), 0u) << c.what << ": " << console.text();
    }
}

TEST(PpdevPorts, ADriveAnsweringAtnOnDataDoesNotSpoilTheCheck) {
    // A drive on the bus pulls DATA the moment ATN is pulled, as a 1541's hardware does.
    class AtnAnswer : public SimDevice {
    public:
        explicit AtnAnswer(SimBus& bus) : _bus(bus), _slot(bus.attach(this)) {}
        ~AtnAnswer() override { _bus.detach(this); }
        Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
        void step(Nanoseconds) override {}
        void linesChanged(Nanoseconds now) override {
            _bus.setOutputs(_slot, _bus.linesExcept(_slot) & Line::Atn ? Lines(Line::Data) : Lines(), now);
        }

    private:
        SimBus& _bus;
        int _slot;
    };
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.plugCable(0x378, p.bus);
    p.board.wireStatusReadBack(0x378);
    p.open({0x378}, {0x378});
    AtnAnswer drive(p.bus);
    MemoryConsole console;
    ParallelCable cable(*p.io, p.clock, 0, kCableWiring, console.file());
    EXPECT_TRUE(cable.detected()) << console.text();
}

TEST(PpdevPorts, WithoutALoopBackTheDriverReportsNoCableAndTheSurvey) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kSPP);
    p.board.plugCable(0x378, p.bus, SimBoard::LoopBack::kAbsent);
    p.open({0x378}, {0x378});
    MemoryConsole console;
    ParallelCable cable(*p.io, p.clock, 0, kCableWiring, console.file());
    EXPECT_FALSE(cable.detected());
    EXPECT_EQ(console.text().rfind("couldn't detect cable.\nchecking ports...\n\t3bch: not reachable this way\n"
                                   "\t378h: SPP (LPT1)\n",
                                   0),
              0u)
        << console.text();
}

TEST(PpdevPorts, RegistersMapOntoTheDriversRequests) {
    PpdevBoard p;
    p.board.addPort(0x378, Kind::kECP);
    p.open({0x378}, {0x378});
    EXPECT_EQ(p.board.in(0x37a), 0x0c) << "the claim sets the lines as the driver does for a new user";

    p.io->out(0x37a, 0x2b);  // reverse, and three lines
    EXPECT_EQ(p.board.in(0x37a) & 0x2f, 0x2b) << "the direction went by PPDATADIR, the lines by PPWCONTROL";
    EXPECT_EQ(p.io->in(0x37a), 0x2b);
    p.board.out(0x378, 0x5a);
    EXPECT_EQ(p.io->in(0x378), 0xff) << "reverse: the data register reads the floating pins";
    p.io->out(0x37a, 0x0b);
    EXPECT_EQ(p.io->in(0x378), 0x5a);
    EXPECT_EQ(p.io->in(0x37a), 0x0b);

    // What the driver does not offer reads as nothing there and is never written.
    p.board.out(0x77a, 0x34);
    p.io->out(0x77a, 0xd4);
    EXPECT_EQ(p.board.in(0x77a) & 0xe0, 0x20) << "the ECR kept its mode";
    EXPECT_EQ(p.io->in(0x77a), 0xff);
    EXPECT_EQ(p.io->in(0x37b), 0xff);
    EXPECT_EQ(p.io->in(0x37c), 0xff);
    EXPECT_EQ(p.io->in(0x278), 0xff);
    EXPECT_TRUE(p.io->reaches(0x378));
    EXPECT_FALSE(p.io->reaches(0x379));
    EXPECT_FALSE(p.io->reaches(0x278));
    EXPECT_FALSE(p.io->controlReadsPins());
    EXPECT_EQ(p.io->biosPortBase(1), 0x378);
    EXPECT_EQ(p.io->biosPortBase(2), 0);
}

TEST(PpdevPorts, TheSimulatedDriverAnswersOnlyAClaimedPort) {
    SimBus bus;
    VirtualClock clock(&bus);
    SimBoard board(clock);
    board.addPort(0x378, Kind::kSPP);
    SimParportDevice device(board, 0x378);
    board.out(0x378, 0x00);
    uint8_t value = 0x55;
    EXPECT_EQ(device.request(PPWDATA, &value), EINVAL);
    EXPECT_EQ(board.in(0x378), 0x00) << "nothing written before the claim";
    EXPECT_EQ(device.request(PPCLAIM, nullptr), 0);
    EXPECT_EQ(device.request(PPWDATA, &value), 0);
    EXPECT_EQ(board.in(0x378), 0x55);
    EXPECT_EQ(device.request(PPRELEASE, nullptr), 0);
    EXPECT_EQ(device.request(PPRDATA, &value), EINVAL);
    EXPECT_EQ(device.request(PPNEGOT, &value), EINVAL);
}

}  // namespace
