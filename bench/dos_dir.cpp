// Entering a DOS directory of 10,000 files through the drive (open, probe, list), against
// the bare readdir and stat loop that any listing of it costs, plus the memory the entered
// level holds and a load by name from that directory.
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "platform/dos_host.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 50;

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

size_t heapInUse() { return mallinfo2().uordblks; }

// What every listing of the directory must do at least: read it and take each status.
int bareListing(const std::string& dir) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    std::string path = dir + "/";
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        path.resize(dir.size() + 1);
        path += e->d_name;
        struct stat st;
        if (stat(path.c_str(), &st) == 0) ++n;
    }
    closedir(d);
    return n;
}

}  // namespace

int main() {
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    const std::string dir = makeProgramsDir(scratch, kFiles);
    if (dir.empty()) return 1;

    DosHost host;
    host.map('C', scratch.dir());
    FILE* console = std::fopen("/dev/null", "w");  // only the survey writes to it
    FileSystemFactory factory(host, console);
    Drive drive(&factory, 8);
    if (drive.chdir("C:") != 0) return 1;

    long rssBefore = peakRssKb();
    size_t heapBefore = heapInUse();
    if (drive.chdir("MANY") != 0 || drive.getDirList()->getCount() != kFiles) return 1;
    size_t heapHeld = heapInUse() - heapBefore;
    long rssAfter = peakRssKb();
    drive.chdir("..");

    bool right = true;
    Percentiles enter = timeMs([&] {
        right = right && drive.chdir("MANY") == 0 && drive.getDirList()->getCount() == kFiles;
        drive.chdir("..");
    }, kRuns);
    Percentiles bare = timeMs([&] { right = right && bareListing(dir) == kFiles; }, kRuns);

    // A load by name: the listed upper-case name finds the lower-case host file.
    drive.chdir("MANY");
    std::string last = "GAME" + std::to_string(kFiles - 1) + ".PRG";
    Percentiles load = timeMs([&] {
        std::unique_ptr<File> f = drive.open(last.c_str());
        right = right && f && f->isOpen() && f->getSize() == 607;
    }, kRuns);

    std::printf("entering a DOS directory of %d files, %d runs:\n", kFiles, kRuns);
    std::printf("  drive chdir (open, probe, list): p50 %.2f ms, p99 %.2f ms, max %.2f ms%s\n", enter.p50, enter.p99,
                enter.max, right ? "" : " (WRONG RESULT)");
    std::printf("  bare readdir + stat loop:        p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", bare.p50, bare.p99,
                bare.max);
    std::printf("  ratio chdir / bare loop: %.2fx\n", enter.p50 / bare.p50);
    std::printf("  memory held by the entered level: %zu bytes (%.0f bytes per entry); peak RSS grew %ld KiB\n",
                heapHeld, static_cast<double>(heapHeld) / kFiles, rssAfter - rssBefore);
    std::printf("  load by listed name of the last file (case-insensitive lookup): p50 %.3f ms, max %.3f ms\n",
                load.p50, load.max);

    std::fclose(console);
    return right ? 0 : 1;
}
