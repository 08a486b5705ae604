// Entering a gzip'd disk image and loading its largest file, as the drive does on LOAD:
// unpack, check, directory, chain copy into a temporary file, read byte by byte. Measured
// against the tool chain of the field doing the same on the PC: gzip -dc, then cbmconvert
// extracting the disk's files.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "fs/d64.h"
#include "misc/util.h"

namespace {

constexpr int kRuns = 100;
const std::vector<size_t> kSizes = {1000, 5000, 12000, 40000, 200, 3000};  // 40000 bytes: 158 blocks

}  // namespace

int main() {
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    const std::string base = scratch.dir() + "/";
    std::vector<std::string> files = makeBenchDisk(base + "game.d64", kSizes);
    if (files.empty()) return 1;
    const std::string& largest = files[3];
    if (util_system({"gzip", "-9", "-n", base + "game.d64"}, "/dev/null", true) != 0) return 1;

    bool right = true;
    double enterMs = 0;
    Percentiles ours = timeMs(
        [&] { right = enterAndLoadLargest<FileSystemD64>(base, "game.d64.gz", largest, &enterMs) && right; }, kRuns);

    const std::string extractDir = base + "out";
    mkdir(extractDir.c_str(), 0700);
    Percentiles peer = timeMs([&] {
        util_system({"gzip", "-dc", base + "game.d64.gz"}, (base + "plain.d64").c_str(), true);
        std::string cmd = "cd '" + extractDir + "' && cbmconvert -v0 -N -d ../plain.d64 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) right = false;
    }, kRuns);

    std::printf("disk: %zu files, largest 40000 bytes (158 blocks), gzip -9\n", kSizes.size());
    std::printf("drive: enter + load largest, %d runs: p50 %.3f ms  p99 %.3f ms  max %.3f ms%s\n", kRuns, ours.p50,
                ours.p99, ours.max, right ? "" : " (WRONG DATA)");
    std::printf("       of which entering (unpack, check, directory): mean %.3f ms\n", enterMs / kRuns);
    std::printf("peer:  gzip -dc + cbmconvert -d, %d runs: p50 %.3f ms  p99 %.3f ms\n", kRuns, peer.p50, peer.p99);
    std::printf("ratio peer / drive (p50): %.1fx\n", peer.p50 / ours.p50);

    return right ? 0 : 1;
}
