#include "link/parallel_cable.h"

#include <algorithm>

#include "link/port_survey.h"
#include "platform/clock.h"
#include "platform/port_io.h"

namespace {
constexpr unsigned kNoCablePauseSeconds = 5;

int32_t ticksPerUs(uint64_t start, uint64_t end) {
    return static_cast<int32_t>(static_cast<int64_t>(end - start) / 1000000);
}
}  // namespace

ParallelCable::ParallelCable(PortIO& io, Clock& clock, uint16_t base, const CableWiring& wiring, FILE* console)
    : Cable(base, wiring), _io(io), _clock(clock) {
    const uint16_t at = base ? base : detect();
    if (!at) {
        std::fputs("couldn't detect cable.\n", console);
        surveyPorts(_io, console);
        std::fflush(console);
        _clock.sleepSeconds(kNoCablePauseSeconds);
        return;
    }
    if (!_io.controlReadsPins()) {
        if (!statusFollowsLines(at)) {
            std::fprintf(console,
                         "cable found at %03xh, but this port access cannot read the bus lines: ppdev gives back the\n"
                         "control register as last written, not its pins, and the lines do not show on the status\n"
                         "inputs (pins 10, 12 and 13, wired to ATN, CLOCK and DATA). Add those wires, or use direct\n"
                         "port I/O (ioperm or /dev/port): root or CAP_SYS_RAWIO, no kernel lockdown.\n",
                         at);
            std::fflush(console);
            _port = 0;
            return;
        }
        _linesOnStatus = true;
    }
    if (!base) {
        std::fprintf(console, _linesOnStatus ? "cable detected at %03xh, lines read on the status inputs.\n"
                                             : "cable detected at %03xh.\n",
                     at);
        std::fflush(console);
        setPort(at);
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

bool ParallelCable::statusFollowsLines(uint16_t base) {
    const uint16_t control = portRegister(base, kRegControl);
    const uint16_t status = portRegister(base, kRegStatus);
    const uint8_t released = kStatusReadBack.lineMask();
    const uint8_t image = static_cast<uint8_t>(_io.in(control) & ~(_atnMask | _clockMask | _dataMask));
    _io.out(control, image);
    if ((_io.in(status) & released) != released) return false;
    // ATN last: a drive on the bus answers it by pulling DATA at once, so only ATN's own input is looked at.
    const struct {
        uint8_t line, input;
        bool alone;
    } steps[] = {{_dataMask, kStatusReadBack.dataMask, true},
                 {_clockMask, kStatusReadBack.clockMask, true},
                 {_atnMask, kStatusReadBack.atnMask, false}};
    for (const auto& step : steps) {
        _io.out(control, static_cast<uint8_t>(image | step.line));
        const uint8_t seen = static_cast<uint8_t>(_io.in(status) & (step.alone ? released : step.input));
        _io.out(control, image);
        if (seen != (step.alone ? released & ~step.input : 0)) return false;
    }
    return true;
}

uint8_t ParallelCable::readLines() {
    if (!_linesOnStatus) return _io.in(_port);
    // _port is the control register; the status register lies just below it.
    const uint8_t s = _io.in(static_cast<uint16_t>(_port - kRegControl + kRegStatus));
    return static_cast<uint8_t>((s & kStatusReadBack.atnMask ? 0 : _atnMask) |
                                (s & kStatusReadBack.clockMask ? 0 : _clockMask) |
                                (s & kStatusReadBack.dataMask ? 0 : _dataMask));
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

Lines ParallelCable::getLines(Lines mask) { return linesOf(readLines()) & mask; }

void ParallelCable::setLines(Lines mask, Lines asserted) {
    _ctrl = static_cast<uint8_t>((_ctrl & ~portBits(mask)) | portBits(asserted));
    _io.out(_port, _ctrl);
}

uint64_t ParallelCable::deadline(uint64_t start, Nanoseconds span) const {
    const uint64_t perUs = _mhz > 0 ? static_cast<uint64_t>(_mhz) : 0;
    return start + span.count() * perUs / 1000;
}

Nanoseconds ParallelCable::nanoseconds(uint64_t ticks) const {
    return Nanoseconds(_mhz > 0 ? ticks * 1000 / static_cast<uint64_t>(_mhz) : 0);
}

Nanoseconds ParallelCable::nowNs() { return nanoseconds(_clock.ticks()); }

bool ParallelCable::take(Look& look, Watch& watch, uint8_t lines, bool wanted, Nanoseconds readFrom,
                         Nanoseconds readTo) const {
    // A change this read found came after the read before it, which was made no sooner than
    // lookedFrom; a stall between a read and its time stamp cannot hide in the window.
    const Nanoseconds from = std::max(watch.lookedFrom, watch.quietUntil);
    const Nanoseconds open = readTo > from ? readTo - from : Nanoseconds();
    watch.lookedFrom = readFrom;
    if (!wanted) {
        look.blindFor = std::max(look.blindFor, open);
        return false;
    }
    look.met = true;
    look.lines = linesOf(lines);
    look.seenAt = readTo;
    look.openFor = open;
    return true;
}

Look ParallelCable::waitFor(Lines lineMask, Lines asserted, bool any, Nanoseconds limit, Watch& watch) {
    const uint8_t mask = portBits(lineMask), bits = portBits(asserted);
    const auto wanted = [mask, bits, any](uint8_t lines) { return any ? (lines & mask) != 0 : (lines & mask) == bits; };
    Look look;
    // Each read is made between the clock reads around it.
    uint64_t before = _clock.ticks();
    const uint64_t end = deadline(before, limit);
    for (;;) {
        uint8_t lines = readLines();
        uint64_t after = _clock.ticks();
        if (take(look, watch, lines, wanted(lines), nanoseconds(before), nanoseconds(after))) return look;
        if (after >= end) {
            // A wait found past its limit looks once more: a stalled drive is late, not the others.
            lines = readLines();
            take(look, watch, lines, wanted(lines), nanoseconds(after), nowNs());
            return look;
        }
        before = after;
    }
}

void ParallelCable::delay(Nanoseconds span) {
    const uint64_t end = deadline(_clock.ticks(), span);
    while (_clock.ticks() < end) {
    }
}
