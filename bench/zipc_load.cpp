// Entering a ZipCode set and loading its largest file, as the drive does on LOAD: check,
// directory from the third file, then the whole set unpacked into a D64 image and the file
// copied out of it. Measured against the tool chain of the field doing the same on the PC
// (zip2disk, then cbmconvert extracting the disk's files), and against loading the same
// file from the plain D64 image.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "fs/d64.h"
#include "fs/file.h"
#include "fs/zipc.h"
#include "misc/log.h"
#include "misc/util.h"

namespace {

constexpr int kRuns = 100;
// A disk filled on every track the set spreads over; 60000 bytes make 237 blocks.
constexpr size_t kSizes[] = {60000, 40000, 30000, 12000, 3000, 200};

template <typename Run>
Percentiles timesMs(Run run) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        int64_t start = nowNs();
        run();
        ms.push_back(static_cast<double>(nowNs() - start) / 1e6);
    }
    return percentiles(ms);
}

std::string readAll(File* file) {
    std::string bytes;
    for (int c; (c = file->getc()) >= 0;) bytes += static_cast<char>(c);
    return bytes;
}

// Enters the file with check and loads the largest entry; false when anything fails or
// the bytes are not largest.
template <typename Kind>
bool enterAndLoad(const std::string& dir, const char* name, const std::string& largest) {
    File* file = new File(nullptr, dir.c_str(), name, File::kRead);
    std::unique_ptr<FileSystem> fs(Kind::check(file));
    if (!fs) {
        delete file;
        return false;
    }
    DirList* list = fs->getDirList();
    DirEntry* big = list->first();
    for (DirEntry* e = big; e; e = list->next(e))
        if (e->getBlocks() > big->getBlocks()) big = e;
    std::unique_ptr<File> loaded(big ? fs->openFile("", big) : nullptr);
    return loaded && readAll(loaded.get()) == largest;
}

}  // namespace

int main() {
    std::ostream quiet(nullptr);  // a stream without a buffer swallows the log
    setLogStream(&quiet);

    char dirTemplate[] = "/tmp/iecbenchXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    const std::string base = std::string(dir) + "/";
    std::vector<std::string> cc1541 = {"cc1541", "-q", "-n", "bench", "-i", "be 2a"};
    std::string largest;
    std::mt19937 random(64);
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        std::string data(kSizes[i], '\0');
        for (char& c : data) c = static_cast<char>(random());
        std::string path = base + "f" + std::to_string(i);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) return 1;
        std::fclose(f);
        if (i == 0) largest = data;
        cc1541.insert(cc1541.end(), {"-f", "file" + std::to_string(i), "-w", path});
    }
    cc1541.push_back(base + "game.d64");
    if (util_system(cc1541, "/dev/null", true) != 0) return 1;
    std::string pack = "cd '" + base + "' && disk2zip game.d64 game >/dev/null 2>&1";
    if (std::system(pack.c_str()) != 0) return 1;

    bool right = true;
    Percentiles ours = timesMs([&] { right = enterAndLoad<FileSystemZIPC>(base, "1!game", largest) && right; });
    Percentiles plain = timesMs([&] { right = enterAndLoad<FileSystemD64>(base, "game.d64", largest) && right; });

    const std::string extractDir = base + "out";
    mkdir(extractDir.c_str(), 0700);
    Percentiles peer = timesMs([&] {
        std::string cmd = "cd '" + extractDir + "' && zip2disk ../game ../unpacked.d64 >/dev/null 2>&1 && "
                          "cbmconvert -v0 -N -d ../unpacked.d64 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) right = false;
    });

    std::printf("set: %zu files on a full disk, largest %zu bytes, four files by disk2zip\n", std::size(kSizes),
                kSizes[0]);
    std::printf("drive: enter set + load largest, %d runs: p50 %.3f ms  p99 %.3f ms  max %.3f ms%s\n", kRuns, ours.p50,
                ours.p99, ours.max, right ? "" : " (WRONG DATA)");
    std::printf("       same file from the plain D64:     p50 %.3f ms  p99 %.3f ms\n", plain.p50, plain.p99);
    std::printf("peer:  zip2disk + cbmconvert -d, %d runs: p50 %.3f ms  p99 %.3f ms\n", kRuns, peer.p50, peer.p99);
    std::printf("ratio peer / drive (p50): %.1fx; set / plain D64 (p50): %.1fx\n", peer.p50 / ours.p50,
                ours.p50 / plain.p50);

    std::filesystem::remove_all(dir);
    setLogStream(nullptr);
    return right ? 0 : 1;
}
