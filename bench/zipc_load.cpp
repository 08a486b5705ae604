// Entering a ZipCode set and loading its largest file, as the drive does on LOAD: check,
// directory from the third file, then the whole set unpacked into a D64 image and the file
// copied out of it. Measured against the tool chain of the field doing the same on the PC
// (zip2disk, then cbmconvert extracting the disk's files), and against loading the same
// file from the plain D64 image.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "fs/d64.h"
#include "fs/zipc.h"
#include "misc/util.h"

namespace {

constexpr int kRuns = 100;
// A disk filled on every track the set spreads over; 60000 bytes make 237 blocks.
const std::vector<size_t> kSizes = {60000, 40000, 30000, 12000, 3000, 200};

}  // namespace

int main() {
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    const std::string base = scratch.dir() + "/";
    std::vector<std::string> files = makeBenchDisk(base + "game.d64", kSizes);
    if (files.empty()) return 1;
    const std::string& largest = files[0];
    std::string pack = "cd '" + base + "' && disk2zip game.d64 game >/dev/null 2>&1";
    if (std::system(pack.c_str()) != 0) return 1;

    bool right = true;
    Percentiles ours =
        timeMs([&] { right = enterAndLoadLargest<FileSystemZIPC>(base, "1!game", largest) && right; }, kRuns);
    Percentiles plain =
        timeMs([&] { right = enterAndLoadLargest<FileSystemD64>(base, "game.d64", largest) && right; }, kRuns);

    const std::string extractDir = base + "out";
    mkdir(extractDir.c_str(), 0700);
    Percentiles peer = timeMs([&] {
        std::string cmd = "cd '" + extractDir + "' && zip2disk ../game ../unpacked.d64 >/dev/null 2>&1 && "
                          "cbmconvert -v0 -N -d ../unpacked.d64 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) right = false;
    }, kRuns);

    std::printf("set: %zu files on a full disk, largest %zu bytes, four files by disk2zip\n", kSizes.size(),
                kSizes[0]);
    std::printf("drive: enter set + load largest, %d runs: p50 %.3f ms  p99 %.3f ms  max %.3f ms%s\n", kRuns, ours.p50,
                ours.p99, ours.max, right ? "" : " (WRONG DATA)");
    std::printf("       same file from the plain D64:     p50 %.3f ms  p99 %.3f ms\n", plain.p50, plain.p99);
    std::printf("peer:  zip2disk + cbmconvert -d, %d runs: p50 %.3f ms  p99 %.3f ms\n", kRuns, peer.p50, peer.p99);
    std::printf("ratio peer / drive (p50): %.1fx; set / plain D64 (p50): %.1fx\n", peer.p50 / ours.p50,
                ours.p50 / plain.p50);

    return right ? 0 : 1;
}
