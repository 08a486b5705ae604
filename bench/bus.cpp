// The drive on the simulated bus: the rate of a 20 KB LOAD in virtual time against the most
// that the drive's own delays allow, with the screen on, off and with 8 sprites on every
// line; a 20 KB SAVE against the same SAVE with the listener's shorter holds of before; and
// what one status character costs on the real clock.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench_util.h"
#include "c64/c64_session.h"
#include "fs/drive.h"
#include "gui/headless_ui.h"
#include "gui/terminal_io.h"
#include "platform/linux_clock.h"
#include "platform/linux_interrupts.h"
#include "program.h"
#include "sim/recording_status_row.h"

namespace {

constexpr size_t kBytes = 20 * 1024;

// The delays sendByte spends on every byte, in microseconds: the pause before it, the set-up
// before bit 0, seven more set-ups, eight bits valid and the pause after bit 7.
double delaysPerByteUs(const ProtocolTiming& t) {
    return t.byteGapUs + t.firstBitSetupUs + 7.0 * t.halfBitUs + 8.0 * t.halfBitUs + t.halfBitUs;
}

struct Figures {
    bool exact;
    size_t bytes;       // what the C64 received or sent
    std::string hang;   // the wait the C64 froze in; empty when it did not
    double rate;        // bytes a second of virtual bus time
    double realSeconds;
};

// One program of the virtual C64 against the drive with C: at dir, writable; exact judges the
// outcome. Only the data bytes count for the rate.
Figures perform(const std::string& dir, const C64TimingModel& model, const ProtocolTiming& timing,
                std::vector<C64Device::Step> steps, const std::function<bool(const C64Device::Report&)>& exact) {
    ProgramOptions options;
    options.simulate = true;
    options.host = DosHost();
    options.host.map('C', dir);
    options.host.setWritable('C');
    options.timing = timing;
    FILE* quiet = std::fopen("/dev/null", "w");
    Program program(options, quiet);
    if (!program.startUp()) std::exit(1);
    C64Device::Options c64;
    c64.timing = model;
    program.c64 = std::make_unique<C64Device>(*program.simBus, c64);
    RecordingStatusRow row;
    std::unique_ptr<C64Session> session = program.c64Session(row);
    program.drive->chdir("C:");
    int64_t start = nowNs();
    const C64Device::Report& r = session->perform(std::move(steps));
    Figures f{r.outcome == C64Device::Outcome::kOk && exact(r), r.bytes.size(), r.hangWhere,
              static_cast<double>(kBytes) / (static_cast<double>((r.end - r.start).count()) / 1e9),
              static_cast<double>(nowNs() - start) / 1e9};
    std::fclose(quiet);
    return f;
}

Figures load(const std::string& dir, const C64TimingModel& model, const ProtocolTiming& timing) {
    return perform(dir, model, timing, C64Device::loadProgram("GAME"),
                   [](const C64Device::Report& r) { return r.bytes.size() == kBytes; });
}

double reportLoad(const char* what, const std::string& dir, const C64TimingModel& model, const ProtocolTiming& timing) {
    Figures f = load(dir, model, timing);
    if (!f.hang.empty()) {
        std::printf("%s: the C64 hangs after %zu bytes (%s)\n", what, f.bytes, f.hang.c_str());
        return 0;
    }
    double bound = 1e6 / delaysPerByteUs(timing);
    std::printf("%s: %s, %.0f bytes/s of virtual bus time; the drive's delays (%.0f us a byte) allow %.0f bytes/s: "
                "ratio %.3f (simulated in %.2f s real)\n",
                what, f.exact ? "exact" : "NOT EXACT", f.rate, delaysPerByteUs(timing), bound, f.rate / bound,
                f.realSeconds);
    return f.rate;
}

// SAVE"S<n>" of bytes; exact when the host file s<n> holds them.
Figures save(const std::string& dir, const C64TimingModel& model, const ProtocolTiming& timing, int n,
             const std::string& bytes) {
    const std::string name = std::to_string(n);
    return perform(dir, model, timing, C64Device::saveProgram("S" + name, bytes), [&](const C64Device::Report&) {
        FILE* f = std::fopen((dir + "/s" + name).c_str(), "rb");
        if (!f) return false;
        std::string back(bytes.size() + 1, '\0');
        size_t n = std::fread(back.data(), 1, back.size(), f);
        std::fclose(f);
        return n == bytes.size() && back.compare(0, n, bytes) == 0;
    });
}

template <typename Put>
double nsPerCharacter(Put put) {
    constexpr int kChars = 2000000;
    int64_t start = nowNs();
    for (int i = 0; i < kChars; ++i) put(static_cast<uint8_t>('A' + i % 26));
    return static_cast<double>(nowNs() - start) / kChars;
}

}  // namespace

int main() {
    // The file the C64 loads: 20 KB in a directory of its own, which the C64 saves into too.
    BenchScratch scratch;
    if (scratch.dir().empty()) return 1;
    const std::string& dir = scratch.dir();
    std::string bytes(kBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    if (!writeBenchFile(dir + "/game", bytes)) return 1;

    const C64TimingModel screenOn(C64TimingModel::kPal), screenOff(C64TimingModel::kPal, 0);
    const C64TimingModel sprites(C64TimingModel::kPal, C64TimingModel::kBadlineStall, Cycles(0), 8);
    const C64TimingModel ntscSprites(C64TimingModel::kNtsc, C64TimingModel::kBadlineStall, Cycles(0), 8);
    const ProtocolTiming standard, forSprites = ProtocolTiming::sprites();
    const double standardRate = reportLoad("20 KB LOAD, PAL C64 with its screen on", dir, screenOn, standard);
    ProtocolTiming asWritten;
    asWritten.firstBitSetupUs = asWritten.halfBitUs;
    reportLoad("20 KB LOAD, 70 us before bit 0, screen off", dir, screenOff, asWritten);
    const double spritesRate =
        reportLoad("20 KB LOAD, PAL C64 with 8 sprites on every line, --timing sprites", dir, sprites, forSprites);
    std::printf("  --timing sprites against the default timing with the screen on: ratio %.3f\n", spritesRate / standardRate);
    reportLoad("20 KB LOAD, NTSC C64 with 8 sprites on every line, --timing sprites", dir, ntscSprites, forSprites);
    reportLoad("20 KB LOAD, PAL C64 with 8 sprites on every line, default timing", dir, sprites, standard);

    // A SAVE as the listener's holds make it, against the same SAVE with the holds of before
    // (an 80 us end-of-data answer, no acknowledgement held past the pause after a byte).
    const std::string image = std::string("\x01\x08", 2) + bytes;
    ProtocolTiming before;
    before.eoiAckUs = 80;
    before.ackHoldUs = before.byteGapUs;
    const Figures saved = save(dir, screenOn, standard, 1, image);
    const Figures savedBefore = save(dir, screenOn, before, 2, image);
    std::printf("20 KB SAVE, PAL C64 with its screen on: %s, %.0f bytes/s of virtual bus time; with the listener's "
                "holds of before: %s, %.0f bytes/s: ratio %.4f\n",
                saved.exact ? "exact" : "NOT EXACT", saved.rate, savedBefore.exact ? "exact" : "NOT EXACT",
                savedBefore.rate, saved.rate / savedBefore.rate);
    const Figures savedSprites = save(dir, sprites, standard, 3, image);
    std::printf("20 KB SAVE, PAL C64 with 8 sprites on every line: %s, %.0f bytes/s of virtual bus time%s%s\n",
                savedSprites.exact ? "exact" : "NOT EXACT", savedSprites.rate,
                savedSprites.hang.empty() ? "" : "; the C64 hangs in ", savedSprites.hang.c_str());

    // One status character through the drive's own routine, on the real clock, into the
    // terminal's status row (which writes at a safe point) and written out at once.
    LinuxClock clock;
    LinuxInterrupts interrupts;
    HeadlessUserInterface headless(nullptr);
    FILE* devNull = std::fopen("/dev/null", "w");
    TerminalStatusRow terminal(devNull, true, nullptr);
    ProtocolPlatform platform{clock, interrupts, headless, terminal};
    Protocol protocol(nullptr, &headless, nullptr, platform);
    double deferred = nsPerCharacter([&](uint8_t ch) { protocol.showStatus(ch); });
    double written = nsPerCharacter([&](uint8_t ch) {
        protocol.showStatus(ch);
        terminal.flush(TerminalStatusRow::kCells);
    });
    std::fclose(devNull);
    std::printf("one status character: %.0f ns into the terminal's row, %.0f ns written out at once; "
                "against a 70 us half bit: ratio %.5f and %.5f\n",
                deferred, written, deferred / 70000.0, written / 70000.0);
    return 0;
}
