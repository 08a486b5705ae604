// The fast loader on the simulated bus: LOAD"!GAME",8,1 of 20 KB, stub included, in bytes a
// second of virtual bus time, for transports A and D, PAL and NTSC, 0, 4 and 8 sprites on
// every line; against a 1541's own LOAD (about 400 bytes/s) and the stock protocol's.

#include <cstdio>

#include "bench_util.h"
#include "fast_load_rig.h"

namespace {

constexpr size_t kBytes = 20 * 1024;
constexpr double k1541Rate = 400;

double rate(const FastLoadResult& r) {
    const double seconds = static_cast<double>(r.busTime.count()) / 1e9;
    return seconds > 0 ? static_cast<double>(r.file.size()) / seconds : 0;
}

}  // namespace

int main() {
    FastLoadSetup stock{.bytes = kBytes, .fast = false};
    const int64_t start = nowNs();
    const FastLoadResult plain = util_runFastLoad(stock);
    if (!plain.ran) return 1;
    const double stockRate = rate(plain);
    std::printf("20 KB LOAD in the stock protocol, PAL, no sprites: %s, %.0f bytes/s of virtual bus time; against a "
                "1541: ratio %.2f\n",
                plain.exact() ? "exact" : "NOT EXACT", stockRate, stockRate / k1541Rate);
    for (bool other : {false, true})
        for (bool ntsc : {false, true})
            for (int sprites : {0, 4, 8}) {
                const FastLoadResult r =
                    util_runFastLoad({.bytes = kBytes, .otherDevice = other, .ntsc = ntsc, .sprites = sprites});
                if (!r.ran) return 1;
                std::printf("20 KB fast load, transport %s, %s, %d sprites: %s, %.0f bytes/s of virtual bus time; "
                            "against a 1541: ratio %.2f, against the stock protocol: ratio %.2f (%s)\n",
                            other ? "D" : "A", ntsc ? "NTSC" : "PAL", sprites, r.exact() ? "exact" : "NOT EXACT",
                            rate(r), rate(r) / k1541Rate, rate(r) / stockRate, r.summary.c_str());
            }
    std::printf("(simulated in %.1f s real)\n", static_cast<double>(nowNs() - start) / 1e9);
    return 0;
}
