#include "latency_report.h"

#include "load_windows.h"

namespace {

double us(uint64_t ns) { return static_cast<double>(ns) / 1000.0; }

}  // namespace

void printStartupTiming(FILE* console, const LatencyProbe::Result& r, double seconds) {
    std::fprintf(console, "timing: worst stall %.0f µs in %.1f s; the C64 allows about %u µs while it talks\n",
                 us(r.worstNs), seconds, kC64TalkToleranceUs);
    if (r.worstNs > kC64TalkToleranceUs * 1000ull)
        std::fprintf(console,
                     "timing: warning: stalls this long make some loads fail (the drive says so when one does); "
                     "docs/hardware.md shows how to give it a quiet CPU, iecdrive --latency measures longer\n");
    std::fflush(console);
}

void printLatencyReport(FILE* console, const LatencyProbe::Result& r, double seconds) {
    std::fprintf(console, "latency: %.1f s spinning as the bus loop does through a byte (%llu µs), with a %u µs sleep between\n",
                 seconds, static_cast<unsigned long long>(LatencyProbe::kBurstUs), LatencyProbe::kSleepUs);
    std::fprintf(console, "stalls between two clock reads (%llu reads in %.2f s of spinning):\n",
                 static_cast<unsigned long long>(r.reads), us(r.spunNs) / 1e6);
    for (int c = 0; c < LatencyProbe::kClasses; ++c) {
        char range[32];
        if (c == 0)
            std::snprintf(range, sizeof range, "< %u µs", LatencyProbe::kClassUs[0]);
        else if (c == LatencyProbe::kClasses - 1)
            std::snprintf(range, sizeof range, ">= %u µs", LatencyProbe::kClassUs[c - 1]);
        else
            std::snprintf(range, sizeof range, "%u - %u µs", LatencyProbe::kClassUs[c - 1], LatencyProbe::kClassUs[c]);
        std::fprintf(console, "  %16s %12llu\n", range, static_cast<unsigned long long>(r.counts[c]));
    }
    std::fprintf(console, "worst stall: %.0f µs; the C64 allows about %u µs while it talks\n", us(r.worstNs),
                 kC64TalkToleranceUs);
    std::fprintf(console, "wake-ups from the %u µs sleep: %llu, the latest %.0f µs late\n", LatencyProbe::kSleepUs,
                 static_cast<unsigned long long>(r.sleeps), us(r.worstWakeNs));
    double total = 0;
    const auto& windows = loadWindows();
    std::vector<double> each;
    for (const LoadWindow& w : windows) {
        each.push_back(failuresPerLoad(w, r.stallsNs, r.spunNs, r.lateWakesNs, r.sleeps));
        total += each.back();
    }
    std::fprintf(console, "predicted: %.1f of 1,000 loads of a 100-block file fail (LOAD\"FILENAME\",8), at\n",
                 1000.0 * failedShare(total));
    for (size_t i = 0; i < windows.size(); ++i)
        std::fprintf(console, "  %-48s (allows %4u µs): %8.2f\n", windows[i].what, windows[i].toleranceUs,
                     1000.0 * failedShare(each[i]));
    std::fflush(console);
}
