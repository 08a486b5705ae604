// A change of directory asked for by the C64 (CD on channel 15, by pattern) against the same
// change made in the PC window (by exact name): into a DOS directory of 10,000 files and into
// a gzip'd disk image, and back out each time. Both take the drive's own path: the C64's
// adds parsing the command and looking the name up as a pattern.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "bench_util.h"
#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "misc/util.h"
#include "platform/dos_host.h"
#include "protocol/drive_command.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 30;

// What the drive does for a command received on channel 15.
bool c64Command(Drive& drive, const char* text) {
    const std::string bytes = text;
    const DriveCommand command = util_parseDriveCommand(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const auto* cd = std::get_if<cmd::ChangeDirectory>(&command);
    return cd && drive.changeDirectory(cd->steps, cd->fromRoot) == DriveStatus::kOk;
}

void report(const char* what, const Percentiles& window, const Percentiles& c64, bool right) {
    std::printf("%s, %d runs of in and out:\n", what, kRuns);
    std::printf("  PC window (chdir by name):      p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", window.p50, window.p99,
                window.max);
    std::printf("  C64 (CD:PATTERN, CD:<-):        p50 %.2f ms, p99 %.2f ms, max %.2f ms%s\n", c64.p50, c64.p99,
                c64.max, right ? "" : " (WRONG RESULT)");
    std::printf("  ratio C64 / window: %.2fx\n", c64.p50 / window.p50);
}

}  // namespace

int main() {
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    if (makeProgramsDir(scratch, kFiles).empty()) return 1;
    std::string image = scratch / "disk.d64";
    if (makeBenchDisk(image, {20000, 5000, 300}).empty()) return 1;
    if (util_system({"gzip", "-f", image}, "/dev/null", true) != 0) return 1;

    DosHost host;
    host.map('C', scratch.dir());
    FILE* console = std::fopen("/dev/null", "w");  // only the survey writes to it
    FileSystemFactory factory(host, console);
    Drive drive(&factory, 8);
    if (drive.chdir("C:") != 0) return 1;

    bool right = true;
    Percentiles windowDir = timeMs([&] {
        right = right && drive.chdir("MANY") == 0 && drive.getDirList()->getCount() == kFiles;
        drive.chdir("..");
    }, kRuns);
    Percentiles c64Dir = timeMs([&] {
        right = right && c64Command(drive, "CD:MAN*") && drive.getDirList()->getCount() == kFiles;
        right = right && c64Command(drive, "CD:\x5f");
    }, kRuns);
    report("entering a DOS directory of 10,000 files", windowDir, c64Dir, right);

    Percentiles windowDisk = timeMs([&] {
        right = right && drive.chdir("DISK.D64.GZ") == 0 && drive.getDirList()->getCount() == 3;
        drive.chdir("..");
    }, kRuns);
    Percentiles c64Disk = timeMs([&] {
        right = right && c64Command(drive, "CD:DISK.D64.GZ") && drive.getDirList()->getCount() == 3;
        right = right && c64Command(drive, "CD:\x5f");
    }, kRuns);
    report("entering a gzip'd D64", windowDisk, c64Disk, right);

    std::fclose(console);
    return right ? 0 : 1;
}
