// Busy waits of the cable on the real clock: how far a delay overshoots, and what one
// clock read costs against the C++ steady clock.
#include <cstdio>
#include <vector>

#include "bench_util.h"
#include "link/parallel_cable.h"
#include "platform/linux_clock.h"
#include "platform/port_io.h"

namespace {

using namespace time_literals;

// The waits never touch the port; the cable only reads the control register once.
class IdlePorts : public PortIO {
public:
    uint8_t in(uint16_t) override { return 0xff; }
    void out(uint16_t, uint8_t) override {}
    uint16_t biosPortBase(int) override { return 0; }
};

template <typename Read>
double nsPerRead(Read read) {
    constexpr int kReads = 10000000;
    uint64_t sink = 0;
    int64_t start = nowNs();
    for (int i = 0; i < kReads; ++i) sink += read();
    double ns = static_cast<double>(nowNs() - start) / kReads;
    if (sink == 1) std::puts("");  // keeps the reads from being optimised away
    return ns;
}

}  // namespace

int main() {
    LinuxClock clock;
    IdlePorts ports;
    std::printf("time source: %s\n", clock.sourceName());
    ParallelCable cable(ports, clock, 0x378);

    double ours = nsPerRead([&clock] { return clock.ticks(); });
    double steady = nsPerRead([] { return static_cast<uint64_t>(nowNs()); });
    std::printf("clock read: %.1f ns (std::chrono::steady_clock: %.1f ns, ratio %.2f)\n", ours, steady,
                ours / steady);

    constexpr int kRuns = 20000;
    for (uint16_t us : {uint16_t{70}, uint16_t{100}}) {
        std::vector<double> error;
        error.reserve(kRuns);
        for (int i = 0; i < kRuns; ++i) {
            int64_t start = nowNs();
            cable.delay(1_us * us);
            error.push_back(static_cast<double>(nowNs() - start) / 1000.0 - us);
        }
        Percentiles p = percentiles(error);
        std::printf("delay of %u us: error over %d runs: p50 %+.2f us, p99 %+.2f us, max %+.2f us\n", us, kRuns, p.p50,
                    p.p99, p.max);
    }
    return 0;
}
