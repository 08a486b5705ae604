// The drive's CPU while a bus line stays held far longer than any command (another device, a
// C64 switched off, a loose cable): the drive as iecdrive --simulate runs it without a
// terminal (paced by real time, the control socket served in its idle turns), with the
// virtual C64 at READY and a line held for good; the same drive with no line held is the peer.
//
// Measure: the process's CPU time (getrusage: user + system, every thread) over a window of
// wall time, as a share of one core. The window starts some seconds into the hold: the ATN
// edge first begins a command, whose one-second waits watch the lines without a pause as
// every bus wait does; that span is shown on its own. The drive is then ended by SIGTERM, as
// a user would, and the time it took to end is shown. Each case runs in a child process of
// its own, since a quit signal, once noted, stays noted for the process.
//
// usage: bench_stuck_line [WINDOW_SECONDS]

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "c64/c64.h"
#include "gui/headless_ui.h"
#include "platform/status_row.h"
#include "program.h"
#include "sim/bus_faults.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

using namespace time_literals;

namespace {

constexpr double kGoalPercent = 5;
constexpr int kSettleSeconds = 3;  // past the command an ATN edge begins (two 1-s waits)

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Case {
    const char* name;
    Lines line;  // none: the drive idle as the peer
};

// In the child: runs the drive with `line` held and prints the case's figures.
int runCase(const Case& c, int windowSeconds, const std::string& root) {
    ProgramOptions options;
    options.simulate = true;
    options.host.parseMapping("C=" + root);
    FILE* quiet = std::fopen("/dev/null", "w");  // the start-up lines are not what is measured
    if (!quiet) return 1;
    Program program(options, quiet);
    if (!program.startUp()) return 1;
    program.c64 = std::make_unique<C64Device>(*program.simBus, C64Device::Options());
    auto* clock = static_cast<VirtualClock*>(program.clock.get());
    std::unique_ptr<LinePulseDevice> stuck;
    if (c.line)
        stuck = std::make_unique<LinePulseDevice>(
            *program.simBus,
            std::vector<LinePulseDevice::Pulse>{{clock->now() + 1_ms, c.line, Nanoseconds::never() / 2}});
    // As iecdrive --simulate runs without a terminal: the control socket is served in the
    // idle turns.
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    HeadlessUserInterface ui(program.drive.get(), [&program] { program.serveControlSocket(); });
    std::string message;
    StatusRow& row = program.openControlSocket(ui, message);
    program.buildProtocol(ui, ui, row);

    double settleCpu = 0, windowCpu = 0;
    int64_t signalled = 0;
    std::thread watcher([&] {
        const int64_t start = nowNs();
        const double cpu0 = cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const double cpu1 = cpuSeconds();
        settleCpu = (cpu1 - cpu0) / (static_cast<double>(nowNs() - start) / 1e9);
        const int64_t windowStart = nowNs();
        std::this_thread::sleep_for(std::chrono::seconds(windowSeconds));
        windowCpu = (cpuSeconds() - cpu1) / (static_cast<double>(nowNs() - windowStart) / 1e9);
        signalled = nowNs();
        kill(getpid(), SIGTERM);
    });
    clock->setPaced(true);
    program.protocol->run();
    const double endedMs = static_cast<double>(nowNs() - signalled) / 1e6;
    clock->setPaced(false);
    watcher.join();
    program.protocol.reset();

    std::printf("%-14s CPU %5.2f %% of one core over %d s", c.name, 100 * windowCpu, windowSeconds);
    if (c.line) std::printf(" (first %d s: %5.1f %%)", kSettleSeconds, 100 * settleCpu);
    std::printf("; ended %.1f ms after SIGTERM; against the %.0f %% goal: ratio %.2f, %s\n", endedMs, kGoalPercent,
                100 * windowCpu / kGoalPercent, 100 * windowCpu < kGoalPercent ? "met" : "NOT MET");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int windowSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (windowSeconds <= 0) {
        std::fprintf(stderr, "usage: bench_stuck_line [WINDOW_SECONDS]\n");
        return 2;
    }
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    std::filesystem::create_directories(scratch / "emu/c64/data");
    const Case cases[] = {
        {"no line held", Lines()}, {"ATN held", Line::Atn}, {"CLOCK held", Line::Clock}, {"DATA held", Line::Data}};
    int failed = 0;
    for (const Case& c : cases) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) _exit(runCase(c, windowSeconds, scratch.dir()));
        // A drive that spins instead of taking its idle turns never sees the signal.
        int status = 0;
        const int64_t deadline = nowNs() + (kSettleSeconds + windowSeconds + 5) * 1000000000ll;
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && nowNs() < deadline) usleep(20000);
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::printf("%-14s did not end within 5 s of SIGTERM: NOT MET\n", c.name);
            ++failed;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%-14s failed to run\n", c.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
