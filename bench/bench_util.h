#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Helpers shared by the benchmark programs.

// Nanoseconds on the monotonic clock, independent of the clock under test.
inline int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Percentiles {
    double p50, p99, max;
};

// Sorts samples and gives their median, 99th percentile and maximum.
Percentiles percentiles(std::vector<double>& samples);
