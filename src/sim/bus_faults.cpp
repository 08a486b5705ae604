#include "sim/bus_faults.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "sim/virtual_clock.h"

void StallingClock::stallWhen(std::function<bool()> trigger, Nanoseconds span, int skip) {
    _stalls.push_back({std::move(trigger), span, skip});
}

uint64_t StallingClock::ticks() {
    stallIfDue();
    return _clock.ticks();
}

void StallingClock::stallIfDue() {
    for (size_t i = 0; i < _stalls.size(); ++i) {
        if (!_stalls[i].trigger()) continue;
        if (_stalls[i].skip-- > 0) continue;
        const Nanoseconds span = _stalls[i].span;
        _stalls.erase(_stalls.begin() + static_cast<long>(i));
        ++_done;
        _clock.advance(span);
        break;
    }
}

void StallingClock::sleepSeconds(unsigned seconds) { _clock.sleepSeconds(seconds); }

void StallingClock::idleWait(unsigned us) {
    stallIfDue();
    _clock.idleWait(us);
}

RandomStallClock::RandomStallClock(VirtualClock& clock, uint64_t seed, double stallsPerSecond,
                                   std::vector<Nanoseconds> lengths)
    : _clock(clock), _random(seed), _meanGapNs(1e9 / stallsPerSecond), _lengths(std::move(lengths)) {
    scheduleNext();
}

std::vector<Nanoseconds> RandomStallClock::logUniform(uint64_t seed, int count, Nanoseconds from, Nanoseconds to) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(std::log(static_cast<double>(from.count())),
                                                    std::log(static_cast<double>(to.count())));
    std::vector<Nanoseconds> lengths;
    for (int i = 0; i < count; ++i) lengths.push_back(Nanoseconds(static_cast<uint64_t>(std::exp(exponent(random)))));
    return lengths;
}

void RandomStallClock::scheduleNext() {
    // Stalls come independently of each other: exponential gaps.
    std::exponential_distribution<double> gap(1.0 / _meanGapNs);
    _next = _clock.now() + Nanoseconds(static_cast<uint64_t>(gap(_random)));
}

void RandomStallClock::stallIfDue() {
    if (_lengths.empty() || _clock.now() < _next) return;
    const Nanoseconds length = _lengths[_random() % _lengths.size()];
    ++_done;
    _clock.advance(length);
    scheduleNext();
}

uint64_t RandomStallClock::ticks() {
    stallIfDue();
    return _clock.ticks();
}

void RandomStallClock::sleepSeconds(unsigned seconds) { _clock.sleepSeconds(seconds); }

void RandomStallClock::idleWait(unsigned us) {
    stallIfDue();
    _clock.idleWait(us);
}

LinePulseDevice::LinePulseDevice(SimBus& bus, std::vector<Pulse> pulses)
    : _bus(bus), _slot(bus.attach(this)), _pulses(std::move(pulses)) {}

LinePulseDevice::~LinePulseDevice() { _bus.detach(this); }

std::vector<LinePulseDevice::Pulse> LinePulseDevice::noise(unsigned seed, Nanoseconds from, Nanoseconds to, int count,
                                                           Lines lines, Nanoseconds length) {
    std::mt19937_64 random(seed);
    std::vector<Line> choices;
    for (Line line : {Line::Atn, Line::Clock, Line::Data})
        if (lines.has(line)) choices.push_back(line);
    std::vector<Pulse> out;
    for (int i = 0; i < count; ++i)
        out.push_back({from + Nanoseconds(random() % (to - from).count()), choices[random() % choices.size()], length});
    std::sort(out.begin(), out.end(), [](const Pulse& a, const Pulse& b) { return a.at < b.at; });
    // Pulses that would overlap start when the one before ends.
    for (size_t i = 1; i < out.size(); ++i)
        out[i].at = std::max(out[i].at, out[i - 1].at + out[i - 1].length);
    return out;
}

Nanoseconds LinePulseDevice::nextEventTime() const {
    if (_next >= _pulses.size()) return Nanoseconds::never();
    const Pulse& p = _pulses[_next];
    if (!_on) return p.at;
    return p.length > Nanoseconds::never() - p.at ? Nanoseconds::never() : p.at + p.length;  // held for ever
}

void LinePulseDevice::step(Nanoseconds now) {
    const Pulse& p = _pulses[_next];
    if (_on) {
        _on = false;
        ++_next;
        _bus.setOutputs(_slot, Lines(), now);
    } else {
        _on = true;
        _bus.setOutputs(_slot, p.lines, now);
    }
}
