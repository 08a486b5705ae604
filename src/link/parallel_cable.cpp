#include "link/parallel_cable.h"

#include "link/port_survey.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace {
constexpr uint32_t kWaitUs = 1000000;
constexpr unsigned kNoCablePauseSeconds = 5;

int32_t ticksPerUs(uint64_t start, uint64_t end) {
    return static_cast<int32_t>(static_cast<int64_t>(end - start) / 1000000);
}
}  // namespace

ParallelCable::ParallelCable(PortIO& io, Clock& clock, uint16_t base, const CableWiring& wiring, FILE* console)
    : Cable(base, wiring), _io(io), _clock(clock) {
    if (base == 0) {
        uint16_t found = detect();
        if (found && !_io.controlReadsPins()) {
            // Detection reads the status register, the bus lines would be read through control.
            std::fprintf(console,
                         "cable found at %03xh, but this port access cannot read the bus lines: ppdev gives back\n"
                         "the control register as last written, not its pins, so the drive would never see the C64.\n"
                         "The cable needs direct port I/O (ioperm or /dev/port): root or CAP_SYS_RAWIO, no kernel lockdown.\n",
                         found);
            std::fflush(console);
            return;
        }
        if (!found) {
            std::fputs("couldn't detect cable.\n", console);
            surveyPorts(_io, console);
            std::fflush(console);
            _clock.sleepSeconds(kNoCablePauseSeconds);
            return;
        }
        std::fprintf(console, "cable detected at %03xh.\n", found);
        std::fflush(console);
        setPort(found);
    }
    calibrate(console);
    // The interrupt enable is always written as 0.
    uint8_t lines = static_cast<uint8_t>(_atnMask | _dataMask | _clockMask | kControlIrqEnableBit);
    _ctrl = static_cast<uint8_t>(_io.in(_port) & ~lines);
}

uint16_t ParallelCable::detect() {
    uint16_t bases[kMostSurveyBases];
    const int count = surveyBases(_io, bases);
    for (int i = 0; i < count; ++i) {
        if (classifyPort(_io, bases[i]) != kPortSPP) continue;
        if (loopBackFollows(bases[i])) return bases[i];
    }
    return 0;
}

bool ParallelCable::loopBackFollows(uint16_t base) {
    const uint16_t data = portRegister(base, kRegData);
    const uint16_t status = portRegister(base, kRegStatus);
    _io.out(data, 0x00);
    if (_io.in(status) & kLoopBackIn) return false;
    _io.out(data, kLoopBackOut);
    if (!(_io.in(status) & kLoopBackIn)) return false;
    _io.out(data, 0x00);
    return !(_io.in(status) & kLoopBackIn);
}

void ParallelCable::calibrate(FILE* console) {
    auto say = [console](const char* text) {
        std::fputs(text, console);
        std::fflush(console);
    };
    _mhz = 0;
    say("calibrating delay loop");
    say(".");
    _clock.sleepSeconds(1);  // lets the machine settle; not measured
    say(".");
    uint64_t t0 = _clock.ticks();
    _clock.sleepSeconds(1);
    int32_t a = ticksPerUs(t0, _clock.ticks());
    say(".");
    t0 = _clock.ticks();
    _clock.sleepSeconds(2);
    int32_t b = ticksPerUs(t0, _clock.ticks());
    // b covers two seconds and a one; the combination cancels the fixed cost of a sleep.
    _mhz = (5 * b - 4 * a) / 6 + 1;
    say(" done.\n");
    std::fprintf(console, "processor seems to run at %dMHz.\n", _mhz);
    std::fflush(console);
}

uint8_t ParallelCable::getLines(uint8_t mask) { return static_cast<uint8_t>(_io.in(_port) & mask); }

void ParallelCable::setLines(uint8_t mask, uint8_t bits) {
    _ctrl = static_cast<uint8_t>((_ctrl & ~mask) | bits);
    _io.out(_port, _ctrl);
}

uint64_t ParallelCable::deadline(uint64_t start, uint32_t us) const {
    uint64_t perUs = _mhz > 0 ? static_cast<uint64_t>(_mhz) : 0;
    return start + us * perUs;
}

uint64_t ParallelCable::nanoseconds(uint64_t ticks) const { return _mhz > 0 ? ticks * 1000 / static_cast<uint64_t>(_mhz) : 0; }

uint64_t ParallelCable::nowNs() { return nanoseconds(_clock.ticks()); }

uint64_t ParallelCable::watch() {
    _lookFromNs = nowNs();
    _quietUntilNs = 0;
    return _lookFromNs;
}

bool ParallelCable::look(uint8_t lines, bool wanted, uint64_t readFromNs, uint64_t readToNs) {
    // A change this read found came after the read before it, which was made no sooner than
    // _lookFromNs; a stall between a read and its time stamp cannot hide in the window.
    const uint64_t from = _lookFromNs > _quietUntilNs ? _lookFromNs : _quietUntilNs;
    const uint64_t open = readToNs > from ? readToNs - from : 0;
    _lookFromNs = readFromNs;
    if (!wanted) {
        if (open > _blindNs) _blindNs = open;
        return false;
    }
    _seenLines = lines;
    _seenNs = readToNs;
    _edgeNs = open;
    return true;
}

int ParallelCable::waitFor(uint8_t mask, uint8_t bits, uint32_t us, bool any) {
    const auto wanted = [mask, bits, any](uint8_t lines) { return any ? (lines & mask) != 0 : (lines & mask) == bits; };
    // Each read is made between the clock reads around it.
    uint64_t before = _clock.ticks();
    const uint64_t end = deadline(before, us);
    _blindNs = 0;
    for (;;) {
        uint8_t lines = _io.in(_port);
        uint64_t after = _clock.ticks();
        if (look(lines, wanted(lines), nanoseconds(before), nanoseconds(after))) return 0;
        if (after >= end) {
            // A wait found past its limit looks once more: a stalled drive is late, not the others.
            lines = _io.in(_port);
            return look(lines, wanted(lines), nanoseconds(after), nowNs()) ? 0 : 1;
        }
        before = after;
    }
}

int ParallelCable::waitLines(uint8_t mask, uint8_t bits) { return waitFor(mask, bits, kWaitUs); }

int ParallelCable::waitLinesFor(uint8_t mask, uint8_t bits, uint32_t us) { return waitFor(mask, bits, us); }

int ParallelCable::waitAnyLine(uint8_t mask) { return waitFor(mask, 0, kWaitUs, true); }

void ParallelCable::delayUs(uint16_t us) {
    uint64_t end = deadline(_clock.ticks(), us);
    while (_clock.ticks() < end) {
    }
}
