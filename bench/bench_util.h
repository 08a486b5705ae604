#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fs/dir_list.h"
#include "fs/file.h"
#include "fs/file_system.h"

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

// What every benchmark runs in: the drive's log swallowed (it is not what is measured) and a
// fresh temporary directory, removed with everything in it at the end.
class BenchScratch {
public:
    BenchScratch();
    ~BenchScratch();
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;
    // Empty when no directory could be made.
    const std::string& dir() const { return _dir; }
    std::string operator/(const std::string& name) const { return _dir + "/" + name; }

private:
    std::ostream _quiet{nullptr};  // a stream without a buffer swallows what is written
    std::string _dir;
};

// Writes bytes to path; false when that failed.
bool writeBenchFile(const std::string& path, const std::string& bytes);

// The directory "many" in scratch with count programs game0.prg on, each of a few blocks (long
// enough for a listing to look for a PC64 header); its path, or "" when a write failed.
std::string makeProgramsDir(const BenchScratch& scratch, int count);

// Makes image, a disk image written by cc1541 (a 1541's unless the extension of image or the
// cc1541 options say otherwise) with one file of each of the sizes, filled with reproducible
// bytes; gives the files' bytes in that order, or nothing when cc1541 failed.
std::vector<std::string> makeBenchDisk(const std::string& image, const std::vector<size_t>& sizes,
                                       const std::vector<std::string>& options = {});

// Every byte of file, read one at a time as the drive sends them.
std::string readAllBytes(File* file);

// Enters name in dir with Kind's check and loads the largest entry; false when anything fails
// or the bytes are not expected. enterMs, when given, gains the time the check took.
template <typename Kind>
bool enterAndLoadLargest(const std::string& dir, const char* name, const std::string& expected,
                         double* enterMs = nullptr) {
    int64_t start = nowNs();
    auto file = std::make_unique<File>(nullptr, dir.c_str(), name, File::kRead);
    std::unique_ptr<FileSystem> fs = Kind::check(file);
    if (!fs) return false;
    if (enterMs) *enterMs += static_cast<double>(nowNs() - start) / 1e6;
    DirList* list = fs->getDirList();
    DirEntry* big = list->first();
    for (DirEntry* e = big; e; e = list->next(e))
        if (e->getBlocks() > big->getBlocks()) big = e;
    std::unique_ptr<File> loaded = big ? fs->openFile("", big) : nullptr;
    return loaded && readAllBytes(loaded.get()) == expected;
}
