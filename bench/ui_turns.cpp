// The drive with its windowed user interface on the simulated board, run in a real terminal
// (scripts/bench starts it in tmux): how long the bus loop's idle turns and the user
// interface's turns take, idle, while keys arrive from outside, or while the virtual C64
// loads a file again and again; in the last case also how soon the drive answers each ATN
// as the C64 sees it, and how many loads fail. Virtual time is paced by the real time the
// drive takes, as in iecdrive --simulate.
//
// usage: bench_ui_turns idle|keys SECONDS OUT
//        bench_ui_turns load LOADS OUT [normal]
// With "normal" the drive keeps the normal scheduling instead of asking for real-time.

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "c64/c64.h"
#include "gui/gui.h"
#include "gui/terminal_io.h"
#include "misc/util.h"
#include "platform/linux_interrupts.h"
#include "program.h"
#include "protocol/user_interface.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

using namespace time_literals;

namespace {

constexpr size_t kLoadBytes = 2 * 254;

// Times every poll() in real time, and the whole idle turn from one poll() to the next in
// the paced virtual time, which is the drive's own real time without the simulated C64's
// work (a bus command between two polls makes that gap no idle turn; it is left out).
class TimedUserInterface : public UserInterface {
public:
    TimedUserInterface(GuiApplication& app, VirtualClock& clock) : UserInterface(app.drive), _app(app), _clock(clock) {}

    int poll() override {
        const Nanoseconds turnStart = _clock.now();
        if (_lastStart > 0_ns && !_commandSeen)
            turns.push_back(static_cast<double>((turnStart - _lastStart).count()) / 1000.0);
        _commandSeen = false;
        const int64_t start = nowNs();
        int result = _app.poll();
        polls.push_back(static_cast<double>(nowNs() - start) / 1000.0);
        _lastStart = turnStart;
        return result;
    }
    // A bus command ran since the last poll.
    void commandSeen() { _commandSeen = true; }

    std::vector<double> turns, polls;

private:
    GuiApplication& _app;
    VirtualClock& _clock;
    Nanoseconds _lastStart;
    bool _commandSeen = false;
};

// Watches the bus: the time from the C64 asserting ATN to the drive asserting DATA, for the
// ATNs that find the drive holding no line (answered from the idle loop).
class AtnProbe : public SimDevice {
public:
    AtnProbe(SimBus& bus, TimedUserInterface& ui) : _bus(bus), _ui(ui) { _bus.attach(this); }
    ~AtnProbe() override { _bus.detach(this); }

    Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
    void step(Nanoseconds) override {}
    void linesChanged(Nanoseconds now) override {
        const bool atn = _bus.lines().has(Line::Atn);
        const bool driveData = _bus.outputs(0).has(Line::Data);
        // The drive moves its lines only while it handles a command.
        if (_bus.outputs(0) != _driveOutputs) _ui.commandSeen();
        _driveOutputs = _bus.outputs(0);
        if (atn && !_atn) {
            if (driveData) {
                ++alreadyHeld;
            } else {
                _since = now;
                _waiting = true;
            }
        }
        if (_waiting && driveData) {
            responses.push_back(static_cast<double>((now - _since).count()) / 1000.0);
            _waiting = false;
        }
        if (!atn) _waiting = false;
        _atn = atn;
    }

    std::vector<double> responses;
    int alreadyHeld = 0;

private:
    SimBus& _bus;
    TimedUserInterface& _ui;
    bool _atn = false;
    bool _waiting = false;
    Lines _driveOutputs;
    Nanoseconds _since;
};

// root is empty when no directory could be made.
struct Fixture {
    std::string root = util_tempdir();
    Fixture() {
        if (root.empty()) return;
        std::string data = root + "/emu/c64/data";
        std::filesystem::create_directories(data);
        // Enough entries to scroll through, and the file the C64 loads.
        for (int i = 0; i < 60; ++i) std::ofstream(data + "/file" + std::to_string(i) + ".prg") << "x";
        std::ofstream load(data + "/loadme.prg", std::ios::binary);
        for (size_t i = 0; i < kLoadBytes; ++i) load.put(static_cast<char>(i * 7));
    }
    ~Fixture() {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void printPercentiles(FILE* out, const char* what, std::vector<double> samples, double goal, const char* goalName) {
    if (samples.empty()) {
        std::fprintf(out, "%s: no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<size_t>(q * samples.size()))]; };
    std::fprintf(out, "%s (%zu): p50 %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us", what, samples.size(), at(0.5),
                 at(0.99), at(0.999), samples.back());
    if (goal > 0) std::fprintf(out, "; p99.9 / %s %.2f", goalName, at(0.999) / goal);
    std::fputc('\n', out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "normal") == 0)) {
        std::fprintf(stderr, "usage: bench_ui_turns idle|keys SECONDS OUT [normal] | load LOADS OUT [normal]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const long amount = std::atol(argv[2]);
    Fixture fixture;
    if (fixture.root.empty()) return 1;
    ProgramOptions options;
    options.simulate = true;
    options.host.parseMapping("C=" + fixture.root);
    Program program(options);
    if (!program.startUp()) return 1;
    program.c64 = std::make_unique<C64Device>(*program.simBus, C64Device::Options());
    auto* clock = static_cast<VirtualClock*>(program.clock.get());
    // As the drive does on the machine's ports: memory locked and real-time scheduling, where
    // granted.
    if (argc == 4) LinuxInterrupts::claimProcessor(stdout);

    GuiApplication* app = nullptr;
    const int64_t started = nowNs();
    int loads = 0, failures = 0;
    bool loading = false;
    std::string failureText;
    auto work = [&] {
        if (mode != "load") {
            if (nowNs() - started >= amount * 1000000000ll) app->command(cmQuit);
            return;
        }
        C64Device& c64 = *program.c64;
        if (c64.busy()) return;
        if (loading) {
            const auto& r = c64.report();
            if (r.outcome != C64Device::Outcome::kOk || r.bytes.size() != kLoadBytes) {
                ++failures;
                char text[200];
                std::snprintf(text, sizeof text, "\n    load %d: %s%s%s, %zu bytes, the drive's longest stall %.2f ms", loads,
                              r.message.empty() ? "no error" : r.message.c_str(), r.hangWhere.empty() ? "" : ", hung in ",
                              r.hangWhere.c_str(), r.bytes.size(),
                              static_cast<double>(clock->largestCharge().count()) / 1e6);
                failureText += text;
            }
            loading = false;
        }
        if (loads == amount) {
            app->command(cmQuit);
            return;
        }
        ++loads;
        clock->resetLargestCharge();
        loading = c64.start(C64Device::loadProgram("LOADME.PRG"));
    };
    GuiApplication gui(program.drive.get(), program.screenPlatform(work));
    app = &gui;
    TimedUserInterface timed(gui, *clock);
    AtnProbe probe(*program.simBus, timed);
    clock->setPaced(true);
    const double cpuBefore = cpuSeconds();
    const int64_t runStart = nowNs();
    program.buildProtocol(timed, gui.keyboard(), gui.statusRow());
    program.protocol->run();
    const double wall = static_cast<double>(nowNs() - runStart) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    clock->setPaced(false);
    program.protocol.reset();

    // The status row's cost into this terminal: one changed cell, and all 64, written out.
    double oneUs = 0, rowUs = 0;
    if (mode == "idle") {
        constexpr int kWrites = 2000;
        TerminalStatusRow& row = gui.statusRow();
        int64_t t0 = nowNs();
        for (int i = 0; i < kWrites; ++i) {
            row.putCell(i % TerminalStatusRow::kCells, static_cast<uint8_t>('A' + i % 26));
            row.flush(TerminalStatusRow::kCells);
        }
        int64_t t1 = nowNs();
        for (int i = 0; i < kWrites; ++i) {
            for (int cell = 0; cell < TerminalStatusRow::kCells; ++cell)
                row.putCell(cell, static_cast<uint8_t>('a' + (i + cell) % 26));
            row.flush(TerminalStatusRow::kCells);
        }
        oneUs = static_cast<double>(t1 - t0) / kWrites / 1000.0;
        rowUs = static_cast<double>(nowNs() - t1) / kWrites / 1000.0;
    }

    FILE* out = std::fopen(argv[3], "w");
    if (!out) return 1;
    std::fprintf(out, "%s: %.1f s, scheduling %s\n", mode.c_str(), wall,
                 sched_getscheduler(0) == SCHED_FIFO ? "real-time (FIFO)" : "normal");
    printPercentiles(out, "  idle turn", timed.turns, 0, "");
    printPercentiles(out, "  user-interface turn (poll)", timed.polls, 0, "");
    if (mode == "load") {
        printPercentiles(out, "  ATN answered from the idle loop", probe.responses, 150, "150 us goal");
        double worst = 0;
        int late = 0;
        for (double r : probe.responses) {
            worst = std::max(worst, r);
            late += r > 900;
        }
        std::fprintf(out,
                     "  ATNs met with DATA already held: %d; answers past 900 us: %d (worst / 900 us %.2f); goal: max "
                     "below 500 us: %s\n",
                     probe.alreadyHeld, late, worst / 900, worst < 500 ? "met" : "NOT MET");
        std::fprintf(out, "  loads: %d, failed: %d%s\n", loads, failures, failureText.c_str());
    } else {
        if (mode == "idle")
            std::fprintf(out,
                         "  status row into the terminal: %.1f us for one character, %.1f us for all 64 (%.2f us a "
                         "character); against a 70 us half bit: ratio %.3f and %.3f\n",
                         oneUs, rowUs, rowUs / TerminalStatusRow::kCells, oneUs / 70, rowUs / 70);
        std::fprintf(out, "  CPU: %.2f s in %.1f s = %.1f %% of one core (a spinning loop: 100 %%)\n", cpu, wall,
                     100 * cpu / wall);
    }
    std::fclose(out);
    return 0;
}
