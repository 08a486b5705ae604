// The latency probe over a clock whose stalls are known, and what the protocol's windows
// predict from stalls.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "load_windows.h"
#include "platform/latency_probe.h"
#include "sim/bus_faults.h"
#include "sim/virtual_clock.h"

using namespace time_literals;

namespace {

// The latency probe and the load windows count raw nanoseconds of the real clock.
constexpr uint64_t ns(Nanoseconds span) { return span.count(); }

TEST(LatencyProbe, EveryStallLandsInItsClassAndIsKept) {
    VirtualClock virtualClock;
    StallingClock clock(virtualClock);
    // Virtual time counts nanoseconds; the stalls fall at 2, 3 and 7 ms into the run.
    for (Nanoseconds at : {2000_us, 3000_us, 7000_us}) {
        const Nanoseconds span = at == 3000_us ? 600_us : 30_us;
        clock.stallWhen([&virtualClock, at] { return virtualClock.now() >= at; }, span);
    }
    LatencyProbe probe(clock, VirtualClock::kTicksPerUs);
    const LatencyProbe::Result r = probe.run(10000);
    EXPECT_EQ(clock.stallsDone(), 3);
    EXPECT_EQ(std::accumulate(std::begin(r.counts), std::end(r.counts), uint64_t{0}), r.reads);
    // A read costs a quarter of a microsecond: every other gap is in the first class.
    EXPECT_EQ(r.counts[0], r.reads - 3);
    EXPECT_EQ(r.counts[LatencyProbe::classOf(30250)], 2u);
    EXPECT_EQ(r.counts[LatencyProbe::classOf(600250)], 1u);
    EXPECT_EQ(LatencyProbe::classOf(30250), 4);  // 20 - 50 us
    EXPECT_EQ(LatencyProbe::classOf(600250), 8);  // 500 - 1000 us
    ASSERT_EQ(r.stallsNs.size(), 3u);
    EXPECT_EQ(r.stallsNs[1], 600250u);
    EXPECT_EQ(r.worstNs, 600250u);
    // Bursts of 1.2 ms with a 0.1 ms sleep between: about 10 ms / 1.3 ms of them.
    EXPECT_GE(r.sleeps, 7u);
    EXPECT_LE(r.sleeps, 9u);
    EXPECT_GT(r.spunNs, ns(8500_us));
    EXPECT_EQ(r.worstWakeNs, ns(VirtualClock::kReadCost));  // a virtual sleep wakes on time, read after it
}

double predicted(const char* what, const std::vector<uint64_t>& stalls, uint64_t spunNs,
                 const std::vector<uint64_t>& lateWakes, uint64_t sleeps) {
    for (const LoadWindow& w : loadWindows())
        if (std::string(w.what) == what) return failuresPerLoad(w, stalls, spunNs, lateWakes, sleeps);
    ADD_FAILURE() << "no window " << what;
    return -1;
}

TEST(LoadWindows, OnlyStallsPastAWindowsToleranceCount) {
    const uint64_t second = ns(1_s);
    const char* bit = "a bit while the C64 talks";
    const char* late = "a byte begun after the C64's ready-for-data";
    const char* atn = "the answer to an ATN";
    // Stalls below every tolerance predict nothing.
    const std::vector<uint64_t> short_(1000, ns(15_us));
    for (const LoadWindow& w : loadWindows()) EXPECT_EQ(failuresPerLoad(w, short_, second, short_, 1000), 0) << w.what;
    // One stall of 30 us a second: only the C64's bits are at risk, for as long as they last.
    const double oneBit = predicted(bit, {ns(30_us)}, second, {}, 1000);
    EXPECT_GT(oneBit, 0);
    EXPECT_EQ(predicted(late, {ns(30_us)}, second, {}, 1000), 0);
    EXPECT_NEAR(predicted(bit, {ns(30_us), ns(30_us)}, second, {}, 1000), 2 * oneBit, 1e-12);
    // A 1 ms stall: every talker byte of the load is exposed, so that window dominates.
    EXPECT_GT(predicted(late, {ns(1000_us)}, second, {}, 1000), predicted(bit, {ns(1000_us)}, second, {}, 1000));
    // One sleep in a hundred waking 0.9 ms late misses the ATN deadline, six ATNs a load.
    EXPECT_NEAR(predicted(atn, {}, second, std::vector<uint64_t>(10, ns(900_us)), 1000), 6 * 0.01, 1e-12);
    EXPECT_NEAR(failedShare(0), 0, 1e-12);
    EXPECT_NEAR(failedShare(1e-3), 1e-3, 1e-6);
}

}  // namespace
