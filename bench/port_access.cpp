// What one line read and one line write cost through each way to the port. This machine has
// no parallel port, so the simulated board stands in for the registers, and the kernel paths
// are measured on devices that exist everywhere: an ioctl that copies a word out (FIONREAD on
// a pipe, the shape of ppdev's PPRSTATUS), one the kernel refuses at once, a one-byte pread
// (/dev/port's path) and a bare system call as the floor. On a real port add one I/O cycle
// (about 1 us on the LPC bus) to each; ioperm's in/out is that cycle alone.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "link/parallel_cable.h"
#include "link/port_survey.h"
#include "platform/port_access.h"
#include "platform/ppdev_ports.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/sim_parport.h"
#include "sim/virtual_clock.h"

namespace {

template <typename Access>
double nsPer(Access access, int times) {
    uint64_t sink = 0;
    const int64_t start = nowNs();
    for (int i = 0; i < times; ++i) sink += access(i);
    const double ns = static_cast<double>(nowNs() - start) / times;
    if (sink == 1) std::puts("");  // keeps the accesses from being optimised away
    return ns;
}

struct LineCost {
    double read, write;
};

LineCost cableCost(ParallelCable& cable, int times) {
    return {nsPer([&](int) { return cable.getLines(Lines::all()).bits(); }, times),
            nsPer(
                [&](int i) {
                    cable.setLines(Line::Data, i & 1 ? Lines(Line::Data) : Lines());
                    return 0;
                },
                times)};
}

// The first port the kernel lists, if this process may reach it: a status read, and the
// control register written back as it reads (no line moves; through ppdev it reads as last
// written, which is what it holds).
void realPorts(int times) {
    FILE* quiet = std::fopen("/dev/null", "w");
    std::unique_ptr<PortIO> io = quiet ? util_openMachinePorts(quiet, false) : nullptr;
    if (quiet) std::fclose(quiet);
    const uint16_t base = io ? io->biosPortBase(1) : 0;
    if (!base) {
        std::puts("real port: none this process can reach on this machine (see iecdrive --survey)");
        return;
    }
    const uint16_t status = static_cast<uint16_t>(base + 1), control = static_cast<uint16_t>(base + 2);
    const uint8_t image = io->in(control);
    const double read = nsPer([&](int) { return io->in(status); }, times);
    const double write = nsPer(
        [&](int) {
            io->out(control, image);
            return 0;
        },
        times);
    std::printf("real port at %03xh, %s: status read %.0f ns, control write %.0f ns\n", base,
                io->controlReadsPins() ? "direct" : "ppdev", read, write);
}

}  // namespace

int main() {
    constexpr int kSimTimes = 2000000, kKernelTimes = 1000000;

    SimBus bus;
    VirtualClock clock(&bus);
    FILE* quiet = std::fopen("/dev/null", "w");
    if (!quiet) return 1;

    // The simulated board reached directly, as ioperm and /dev/port reach a port.
    auto board = SimBoard::makeStandard(clock, bus);
    ParallelCable direct(*board, clock, 0, kCableWiring, quiet);
    // The same board behind the ppdev driver's requests, the cable with its status wires.
    auto behind = SimBoard::makeStandard(clock, bus);
    behind->wireStatusReadBack(0x378);
    auto device = std::make_unique<SimParportDevice>(*behind, 0x378);
    device->request(PPCLAIM, nullptr);
    std::vector<PpdevPortIO::Port> claimed;
    claimed.push_back({0x378, std::move(device)});
    const uint16_t lpt[4] = {0x378, 0, 0, 0};
    PpdevPortIO ppdev(std::move(claimed), lpt);
    ParallelCable throughPpdev(ppdev, clock, 0, kCableWiring, quiet);
    std::fclose(quiet);
    if (!direct.detected() || !throughPpdev.detected() || !throughPpdev.linesOnStatus()) {
        std::puts("the simulated cable was not found");
        return 1;
    }

    const LineCost board0 = cableCost(direct, kSimTimes);
    const LineCost ppdev0 = cableCost(throughPpdev, kSimTimes);
    std::printf("simulated board, direct:        line read %6.1f ns, line write %6.1f ns (the simulation's own cost)\n",
                board0.read, board0.write);
    std::printf("simulated board, ppdev layer:   line read %6.1f ns, line write %6.1f ns (ratio %.2f / %.2f: the "
                "requests and the status translation)\n",
                ppdev0.read, ppdev0.write, ppdev0.read / board0.read, ppdev0.write / board0.write);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int devZero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (devNull < 0 || devZero < 0) return 1;
    const double floor = nsPer([](int) { return static_cast<uint64_t>(syscall(SYS_getppid)); }, kKernelTimes);
    const double copying = nsPer(
        [&](int) {
            int count = 0;
            ioctl(pipeEnds[0], FIONREAD, &count);
            return static_cast<uint64_t>(count);
        },
        kKernelTimes);
    const double refused = nsPer(
        [&](int) {
            unsigned char value = 0;
            return static_cast<uint64_t>(ioctl(devNull, PPRSTATUS, &value));
        },
        kKernelTimes);
    const double oneByte = nsPer(
        [&](int i) {
            unsigned char value = 0;
            return static_cast<uint64_t>(pread(devZero, &value, 1, i & 0x3ff));
        },
        kKernelTimes);
    std::printf("bare system call (getppid):     %6.1f ns  (the floor of every kernel path)\n", floor);
    std::printf("ioctl copying a word (FIONREAD):%6.1f ns  (ratio %.2f to the floor: ppdev's path without the I/O cycle)\n",
                copying, copying / floor);
    std::printf("ioctl refused (ENOTTY):         %6.1f ns  (ratio %.2f)\n", refused, refused / floor);
    std::printf("pread of one byte (/dev/zero):  %6.1f ns  (ratio %.2f: /dev/port's path without the I/O cycle)\n",
                oneByte, oneByte / floor);
    std::printf("estimate per port access on a real port (+1 us LPC cycle): ioperm ~1.0 us, /dev/port ~%.2f us, "
                "ppdev ~%.2f us; a fast loader's budget: 3 us\n",
                1.0 + oneByte / 1000, 1.0 + copying / 1000);
    realPorts(kKernelTimes / 10);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(devNull);
    close(devZero);
    return 0;
}
