// LOADs and SAVEs by the virtual C64 while the drive's process is stopped at random moments,
// in virtual time with a fixed seed, so that every run gives the same figures, for a busy
// machine's stalls and for this PC's own, measured first as iecdrive --latency does. A load
// comes out exact, reported (BASIC shows an error, or the drive tells its user), frozen (the
// C64 stuck in a wait without a time-out) or unreported (READY. without the file). A SAVE,
// which replaces a file on the host, comes out exact (the new file whole, 00, OK), whole but
// unconfirmed (the status read after it broke off), reported (an error status and the old file
// as it was) or lost-as-OK (anything else: a file cut short or changed while the drive says
// OK, or changed though it reports an error). As many fast loads (LOAD"!GAME",8,1) count the
// stub's own load in the stock protocol apart (refused by a stall, the user loads again), and
// the fast part's outcome: exact, wrong (READY. with other bytes), frozen or reported, and its
// throughput against the same load without stalls.
//
// usage: bench_stalls [LOADS [SAVES]]   (10,000 loads of each kind and 100 SAVEs of each size by default)

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "c64/c64_session.h"
#include "c64/load_verdict.h"
#include "fs/drive.h"
#include "platform/latency_probe.h"
#include "platform/linux_clock.h"
#include "program.h"
#include "sim/bus_faults.h"
#include "sim/recording_status_row.h"
#include "sim/sim_board.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

using namespace time_literals;

namespace {

constexpr uint64_t kSeed = 1;

struct Files {
    std::string dir;
    std::map<std::string, std::string> bytes;  // by the name the C64 loads
};

// The file the SAVEs replace, and the sizes they write over it: a big program, and one
// small enough to come through the busy machine's stalls now and then.
const char* const kSaveName = "big";
// The fast loads' file, after its load address.
constexpr size_t kFastBytes = 254;
constexpr Nanoseconds kFastRunLimit = 10_s;
constexpr int kFastShards = 8;
constexpr size_t kSaveSizes[] = {37'928, 100};

std::string fileBytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// kUnread: the new file is whole, but the status read after it broke off, so the user does
// not know (and saves again).
enum class SaveVerdict { kExact, kUnread, kReported, kLostAsOk };

SaveVerdict judgeSave(const C64Device::Report& r, const std::string& before, const std::string& sent,
                      const std::string& after) {
    const bool read = r.outcome == C64Device::Outcome::kOk && r.bytes.size() >= 2;
    const bool ok = read && r.bytes[0] == '0' && r.bytes[1] < '2';
    if (after == sent) return ok ? SaveVerdict::kExact : read ? SaveVerdict::kLostAsOk : SaveVerdict::kUnread;
    if (!ok && after == before) return SaveVerdict::kReported;
    return SaveVerdict::kLostAsOk;
}

// The drive on the simulated board with the given stalls, and the virtual C64 on its bus;
// work runs the C64's programs through its session.
template <typename Work>
double withDrive(const std::string& dir, bool writable, uint64_t seed, double stallsPerSecond,
                 std::vector<Nanoseconds> lengths, uint64_t& stalls, const C64Device::Options& c64, const Work& work) {
    ProgramOptions options;
    options.simulate = true;
    options.host = DosHost();
    options.host.map('C', dir);
    if (writable) options.host.setWritable('C');
    FILE* quiet = std::fopen("/dev/null", "w");
    Nanoseconds busTime;
    {
        // The virtual clock outlives the program, whose simulated board reads it.
        std::unique_ptr<VirtualClock> owned;
        Program program(options, quiet);
        program.simBus = std::make_unique<SimBus>();
        SimBus* bus = program.simBus.get();
        owned = std::make_unique<VirtualClock>(bus);
        VirtualClock& virtualClock = *owned;
        program.ports = SimBoard::makeStandard(virtualClock, *bus);
        auto stalling = std::make_unique<RandomStallClock>(virtualClock, seed, stallsPerSecond, std::move(lengths));
        RandomStallClock* clock = stalling.get();
        program.clock = std::move(stalling);
        if (!program.startUp()) std::exit(1);
        program.c64 = std::make_unique<C64Device>(*bus, c64);
        RecordingStatusRow row;
        std::unique_ptr<C64Session> session = program.c64Session(row);
        program.drive->chdir("C:");
        const Nanoseconds busStart = virtualClock.now();
        work(*session);
        busTime = virtualClock.now() - busStart;
        stalls = clock->stallsDone();
    }
    std::fclose(quiet);
    return static_cast<double>(busTime.count()) / 1e9;
}

void runSaves(const char* what, const std::string& dir, double stallsPerSecond, std::vector<Nanoseconds> lengths,
              size_t size, long saves) {
    std::map<SaveVerdict, long> verdicts;
    uint64_t stalls = 0;
    const std::string path = dir + "/" + kSaveName;
    const int64_t start = nowNs();
    const double busSeconds = withDrive(
        dir, true, kSeed, stallsPerSecond, std::move(lengths), stalls, C64Device::Options(), [&](C64Session& session) {
            for (long i = 0; i < saves; ++i) {
                const std::string before = fileBytes(path);
                std::string sent(size, '\0');
                for (size_t b = 0; b < sent.size(); ++b) sent[b] = static_cast<char>(b * 7 + static_cast<size_t>(i));
                std::vector<C64Device::Step> steps = C64Device::saveProgram("@0:BIG", sent);
                // The status as the user reads it next, with OPEN 15 and INPUT#15.
                for (const C64Device::Step& step : C64Device::statusProgram()) steps.push_back(step);
                const C64Device::Report& r = session.perform(steps);
                ++verdicts[judgeSave(r, before, sent, fileBytes(path))];
            }
        });
    const long lost = verdicts[SaveVerdict::kLostAsOk];
    std::printf("%s: %ld SAVEs of %zu bytes with %llu stalls in %.0f s of bus time (simulated in %.1f s):\n", what,
                saves, size, static_cast<unsigned long long>(stalls), busSeconds,
                static_cast<double>(nowNs() - start) / 1e9);
    std::printf("  exact %ld, whole but the status read after it broke off %ld, reported %ld (old file kept), "
                "lost-as-OK %ld; goal 0 lost-as-OK: %s\n",
                verdicts[SaveVerdict::kExact], verdicts[SaveVerdict::kUnread], verdicts[SaveVerdict::kReported], lost,
                lost == 0 ? "met" : "NOT MET");
}

void run(const char* what, const Files& files, double stallsPerSecond, std::vector<Nanoseconds> lengths, long loads) {
    std::map<LoadVerdict, long> verdicts;
    uint64_t stalls = 0;
    const int64_t start = nowNs();
    const double busSeconds = withDrive(
        files.dir, false, kSeed, stallsPerSecond, std::move(lengths), stalls, C64Device::Options(),
        [&](C64Session& session) {
            for (long i = 0; i < loads; ++i) {
                const auto& [name, bytes] = *std::next(files.bytes.begin(), i % static_cast<long>(files.bytes.size()));
                const size_t noticesBefore = session.notices().size();
                const C64Device::Report& r = session.load(name);
                ++verdicts[judgeLoad(r, bytes, session.notices().size() > noticesBefore)];
            }
        });
    std::printf("%s: %ld loads with %llu stalls in %.0f s of bus time (simulated in %.1f s):\n", what, loads,
                static_cast<unsigned long long>(stalls), busSeconds, static_cast<double>(nowNs() - start) / 1e9);
    const long frozen = verdicts[LoadVerdict::kFrozen], unreported = verdicts[LoadVerdict::kUnreported];
    std::printf("  exact %ld, reported %ld (%.1f per 1,000), frozen %ld, unreported %ld; goal 0 frozen and 0 "
                "unreported: %s\n",
                verdicts[LoadVerdict::kExact], verdicts[LoadVerdict::kReported],
                1000.0 * static_cast<double>(verdicts[LoadVerdict::kReported]) / static_cast<double>(loads), frozen,
                unreported, frozen == 0 && unreported == 0 ? "met" : "NOT MET");
}

// LOAD"!GAME",8,1: the boot stub comes in the stock protocol, which a stall may refuse (the
// user loads again); the stub then loads GAME asking for every bit, so that a stall in that
// part may only pause it.
enum FastVerdict { kFastExact, kFastWrong, kFastReported, kFastFrozen, kStubRefused, kStubFrozen, kStubUnreported,
                   kFastVerdicts };

FastVerdict judgeFast(const C64Device::Report& r, const std::string& file, bool driveReported) {
    if (r.started == Nanoseconds()) {
        switch (judgeLoad(r, file, driveReported)) {
        case LoadVerdict::kFrozen: return kStubFrozen;
        case LoadVerdict::kReported: return kStubRefused;
        default: return kStubUnreported;
        }
    }
    if (r.outcome == C64Device::Outcome::kHang) return kFastFrozen;
    if (r.outcome != C64Device::Outcome::kOk) return kFastReported;
    return std::string(r.bytes.begin(), r.bytes.end()) == file ? kFastExact : kFastWrong;
}

// Plain data, so that a shard's process can hand it over through a pipe.
struct FastTally {
    long verdicts[kFastVerdicts] = {};
    uint64_t loadNs = 0, fastNs = 0;  // of the exact loads: the whole LOAD, and from the stub's start
    uint64_t stalls = 0;
    double busSeconds = 0;

    void add(const FastTally& other) {
        for (int v = 0; v < kFastVerdicts; ++v) verdicts[v] += other.verdicts[v];
        loadNs += other.loadNs;
        fastNs += other.fastNs;
        stalls += other.stalls;
        busSeconds += other.busSeconds;
    }
};

FastTally fastLoads(const std::string& dir, const std::string& file, uint64_t seed, double stallsPerSecond,
                    std::vector<Nanoseconds> lengths, long loads) {
    FastTally tally;
    // A stub that has not returned to BASIC after this long is frozen to its user: without a
    // stall the whole load takes well under a second.
    C64Device::Options c64;
    c64.runLimit = kFastRunLimit;
    tally.busSeconds =
        withDrive(dir, false, seed, stallsPerSecond, std::move(lengths), tally.stalls, c64, [&](C64Session& session) {
            for (long i = 0; i < loads; ++i) {
                const size_t noticesBefore = session.notices().size();
                const C64Device::Report& r = session.perform(C64Device::bootProgram("!GAME"));
                const FastVerdict v = judgeFast(r, file, session.notices().size() > noticesBefore);
                ++tally.verdicts[v];
                if (v != kFastExact) continue;
                tally.loadNs += (r.end - r.start).count();
                tally.fastNs += (r.end - r.started).count();
            }
        });
    return tally;
}

// The loads in kFastShards processes at once, each with a seed of its own: the figures are
// the same from run to run however many cores the machine has. False when a shard failed.
bool shardedFastLoads(const std::string& dir, const std::string& file, double stallsPerSecond,
                      const std::vector<Nanoseconds>& lengths, long loads, FastTally& total) {
    std::vector<std::pair<pid_t, int>> shards;
    for (int shard = 0; shard < kFastShards; ++shard) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const long share = loads / kFastShards + (shard < loads % kFastShards ? 1 : 0);
            const FastTally t =
                fastLoads(dir, file, kSeed + static_cast<uint64_t>(shard), stallsPerSecond, lengths, share);
            _exit(write(fds[1], &t, sizeof t) == static_cast<ssize_t>(sizeof t) ? 0 : 1);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        shards.emplace_back(pid, fds[0]);
    }
    bool ok = true;
    for (auto [pid, fd] : shards) {
        FastTally t;
        ok = read(fd, &t, sizeof t) == static_cast<ssize_t>(sizeof t) && ok;
        close(fd);
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        total.add(t);
    }
    return ok;
}

// A throughput against the unstalled load's, over the exact loads.
double ratio(uint64_t quietNs, long exact, uint64_t stalledNs) {
    return stalledNs ? static_cast<double>(quietNs) * static_cast<double>(exact) / static_cast<double>(stalledNs) : 0;
}

bool runFast(const char* what, const std::string& dir, const std::string& file, double stallsPerSecond,
             const std::vector<Nanoseconds>& lengths, long loads) {
    // No lengths to play: the same load without a stall.
    const FastTally quiet = fastLoads(dir, file, kSeed, 1.0, {}, 1);
    const int64_t start = nowNs();
    FastTally t;
    if (quiet.verdicts[kFastExact] != 1 || !shardedFastLoads(dir, file, stallsPerSecond, lengths, loads, t)) {
        std::printf("%s: the fast loads could not be run\n", what);
        return false;
    }
    const long* v = t.verdicts;
    std::printf("%s: %ld fast loads (LOAD\"!GAME\",8,1) of %zu bytes, small so that the run stays short, with %llu "
                "stalls in %.0f s of bus time (simulated in %d processes in %.1f s):\n",
                what, loads, file.size(), static_cast<unsigned long long>(t.stalls), t.busSeconds, kFastShards,
                static_cast<double>(nowNs() - start) / 1e9);
    std::printf("  the stub's own load in the stock protocol: refused %ld (%.1f per 1,000; the user loads again), "
                "frozen %ld, unreported %ld\n",
                v[kStubRefused], 1000.0 * static_cast<double>(v[kStubRefused]) / static_cast<double>(loads),
                v[kStubFrozen], v[kStubUnreported]);
    const long exact = v[kFastExact];
    const double whole = ratio(quiet.loadNs, exact, t.loadNs), part = ratio(quiet.fastNs, exact, t.fastNs);
    const bool met = v[kFastWrong] == 0 && v[kFastFrozen] == 0 && v[kFastReported] == 0 && v[kStubFrozen] == 0 &&
                     v[kStubUnreported] == 0 && whole >= 0.95;
    std::printf("  the fast part: exact %ld, wrong %ld, frozen %ld (no READY within %.0f s), reported %ld; "
                "throughput against the same load unstalled: ratio %.3f (the fast part alone %.3f); goal 0 wrong, "
                "0 frozen, 0 reported, ratio 0.95 or more: %s\n",
                exact, v[kFastWrong], v[kFastFrozen], static_cast<double>(kFastRunLimit.count()) / 1e9,
                v[kFastReported], whole, part, met ? "met" : "NOT MET");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long loads = argc > 1 ? std::atol(argv[1]) : 10000;
    const long saves = argc > 2 ? std::atol(argv[2]) : 100;
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    Files files{scratch.dir(), {{"GAME", {}}, {"DEMO", {}}}};
    files.bytes["GAME"].assign(254, '\0');
    files.bytes["DEMO"].assign(100, '\0');
    for (auto& [name, bytes] : files.bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + name.size());
        if (!writeBenchFile(scratch / name, bytes)) return 1;
    }
    const std::string saveDir = scratch / "saves";
    if (mkdir(saveDir.c_str(), 0700) != 0 || !writeBenchFile(saveDir + "/" + kSaveName, "the old file")) return 1;

    const std::string fastDir = scratch / "fast";
    std::string fastFile = "\x01\x08";
    for (size_t i = 0; i < kFastBytes; ++i) fastFile += static_cast<char>(i * 29 + 7);
    if (mkdir(fastDir.c_str(), 0700) != 0 || !writeBenchFile(fastDir + "/game", fastFile)) return 1;

    const char* busy = "a busy machine: 30 stalls a second of 10 us to 3 ms (log-uniform)";
    const auto busyLengths = RandomStallClock::logUniform(kSeed, 1000, 10_us, 3_ms);
    run(busy, files, 30.0, busyLengths, loads);
    if (!runFast(busy, fastDir, fastFile, 30.0, busyLengths, loads)) return 1;
    for (size_t size : kSaveSizes) runSaves(busy, saveDir, 30.0, busyLengths, size, saves);

    // This PC's stalls, measured as the probe measures them, then played back at their rate.
    LinuxClock nanoseconds(false);
    const LatencyProbe::Result measured = LatencyProbe(nanoseconds, 1000).run(2'000'000);
    const double seconds = static_cast<double>(measured.spunNs) / 1e9;
    const double rate = static_cast<double>(measured.stallsNs.size()) / seconds;
    char what[160];
    std::snprintf(what, sizeof what, "this PC: %zu stalls of 5 us or more in %.1f s spun, the worst %.0f us",
                  measured.stallsNs.size(), seconds, static_cast<double>(measured.worstNs) / 1000.0);
    if (measured.stallsNs.empty()) {
        std::printf("%s: nothing to play back\n", what);
        return 0;
    }
    std::vector<Nanoseconds> lengths;
    for (uint64_t ns : measured.stallsNs) lengths.push_back(Nanoseconds(ns));
    run(what, files, rate, lengths, loads);
    if (!runFast(what, fastDir, fastFile, rate, lengths, loads)) return 1;
    for (size_t size : kSaveSizes) runSaves(what, saveDir, rate, lengths, size, saves);
    return 0;
}
