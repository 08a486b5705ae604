#include "sim/bus_faults.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "sim/virtual_clock.h"

void StallingClock::stallWhen(std::function<bool()> trigger, uint64_t ns, int skip) {
    _stalls.push_back({std::move(trigger), ns, skip});
}

uint64_t StallingClock::ticks() {
    stallIfDue();
    return _clock.ticks();
}

void StallingClock::stallIfDue() {
    for (size_t i = 0; i < _stalls.size(); ++i) {
        if (!_stalls[i].trigger()) continue;
        if (_stalls[i].skip-- > 0) continue;
        uint64_t ns = _stalls[i].ns;
        _stalls.erase(_stalls.begin() + static_cast<long>(i));
        ++_done;
        _clock.advance(ns);
        break;
    }
}

void StallingClock::sleepSeconds(unsigned seconds) { _clock.sleepSeconds(seconds); }

void StallingClock::idleWait(unsigned us) {
    stallIfDue();
    _clock.idleWait(us);
}

RandomStallClock::RandomStallClock(VirtualClock& clock, uint64_t seed, double stallsPerSecond,
                                   std::vector<uint64_t> lengthsNs)
    : _clock(clock), _random(seed), _meanGapNs(1e9 / stallsPerSecond), _lengths(std::move(lengthsNs)) {
    scheduleNext();
}

std::vector<uint64_t> RandomStallClock::logUniform(uint64_t seed, int count, uint64_t fromNs, uint64_t toNs) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(std::log(static_cast<double>(fromNs)),
                                                    std::log(static_cast<double>(toNs)));
    std::vector<uint64_t> lengths;
    for (int i = 0; i < count; ++i) lengths.push_back(static_cast<uint64_t>(std::exp(exponent(random))));
    return lengths;
}

void RandomStallClock::scheduleNext() {
    // Stalls come independently of each other: exponential gaps.
    std::exponential_distribution<double> gap(1.0 / _meanGapNs);
    _nextNs = _clock.now() + static_cast<uint64_t>(gap(_random));
}

void RandomStallClock::stallIfDue() {
    if (_lengths.empty() || _clock.now() < _nextNs) return;
    const uint64_t ns = _lengths[_random() % _lengths.size()];
    ++_done;
    _clock.advance(ns);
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

std::vector<LinePulseDevice::Pulse> LinePulseDevice::noise(unsigned seed, uint64_t fromNs, uint64_t toNs, int count,
                                                           Lines lines, uint64_t forNs) {
    std::mt19937_64 random(seed);
    std::vector<Line> choices;
    for (Line line : {Line::Atn, Line::Clock, Line::Data})
        if (lines.has(line)) choices.push_back(line);
    std::vector<Pulse> out;
    for (int i = 0; i < count; ++i)
        out.push_back({fromNs + random() % (toNs - fromNs), choices[random() % choices.size()], forNs});
    std::sort(out.begin(), out.end(), [](const Pulse& a, const Pulse& b) { return a.atNs < b.atNs; });
    // Pulses that would overlap start when the one before ends.
    for (size_t i = 1; i < out.size(); ++i)
        out[i].atNs = std::max(out[i].atNs, out[i - 1].atNs + out[i - 1].forNs);
    return out;
}

uint64_t LinePulseDevice::nextEventTime() const {
    if (_next >= _pulses.size()) return UINT64_MAX;
    const Pulse& p = _pulses[_next];
    if (!_on) return p.atNs;
    return p.forNs > UINT64_MAX - p.atNs ? UINT64_MAX : p.atNs + p.forNs;  // held for ever
}

void LinePulseDevice::step(uint64_t now) {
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
