#pragma once

#include <chrono>
#include <cstdint>
#include <string>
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

// Runs run the given number of times and gives the percentiles of its times in milliseconds.
template <typename Run>
Percentiles timeMs(Run run, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        int64_t start = nowNs();
        run();
        ms.push_back(static_cast<double>(nowNs() - start) / 1e6);
    }
    return percentiles(ms);
}

class File;

// Makes image, a 1541 disk image written by cc1541 with one file of each of the sizes, filled
// with reproducible bytes; gives the files' bytes in that order, or nothing when cc1541 failed.
std::vector<std::string> makeBenchDisk(const std::string& image, const std::vector<size_t>& sizes);

// Every byte of file, read one at a time as the drive sends them.
std::string readAllBytes(File* file);
