#include "load_windows.h"

#include <cmath>

#include "link/bus_timing.h"

namespace {

constexpr uint32_t kNameBytes = 8;
constexpr uint32_t kFileBytes = 100 * 254 + 2;  // with the load address
// LISTEN, OPEN, UNLISTEN, TALK, DATA, UNTALK, and LISTEN, CLOSE, UNLISTEN for the close.
constexpr uint32_t kCommandBytes = 9;
// ATNs that find the drive idle: the OPEN's LISTEN and UNLISTEN, TALK, UNTALK, and the
// close's LISTEN and UNLISTEN.
constexpr uint32_t kAtnsFromIdle = 6;

}  // namespace

const std::vector<LoadWindow>& loadWindows() {
    static const std::vector<LoadWindow> windows = {
        // Eight bits of a set-up and a bit-valid phase each, on the slower clock.
        {"a bit while the C64 talks", kBitValidMinNs / 1000, 8 * util_palNs(kTsCycles + kTvCycles) / 1000,
         kCommandBytes + kNameBytes, false},
        {"the acknowledgement of a byte the C64 sent", kFrameAckNs / 1000, 0, kCommandBytes + kNameBytes, false},
        // A byte begun later may be read one bit off.
        {"a byte begun after the C64's ready-for-data", kStartBeforeGiveUpNs / 1000, 0, kFileBytes, false},
        // The C64 samples DATA once after ATN; the idle turn's sleep comes first.
        {"the answer to an ATN", kAtnAnswerNs / 1000, 0, kAtnsFromIdle, true},
    };
    return windows;
}

double failuresPerLoad(const LoadWindow& window, const std::vector<uint64_t>& stallsNs, uint64_t spunNs,
                       const std::vector<uint64_t>& lateWakesNs, uint64_t sleeps) {
    const double tolerance = window.toleranceUs * 1000.0;
    if (window.fromSleep) {
        if (sleeps == 0) return 0;
        uint64_t late = 0;
        for (uint64_t ns : lateWakesNs) late += static_cast<double>(ns) > tolerance;
        return window.perLoad * static_cast<double>(late) / static_cast<double>(sleeps);
    }
    if (spunNs == 0) return 0;
    // A stall of length L makes the drive miss the window when it begins within L + E - T
    // before the window's end: its share of the time spun.
    double missing = 0;
    for (uint64_t ns : stallsNs) {
        const double reach = static_cast<double>(ns) + window.lengthUs * 1000.0 - tolerance;
        if (static_cast<double>(ns) > tolerance && reach > 0) missing += reach;
    }
    return window.perLoad * missing / static_cast<double>(spunNs);
}

double failedShare(double expectedPerLoad) { return 1.0 - std::exp(-expectedPerLoad); }
