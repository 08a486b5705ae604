#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "misc/time_count.h"
#include "platform/clock.h"
#include "sim/sim_bus.h"

class VirtualClock;

// The drive's clock with preemption: at chosen moments the drive's process stops for a
// while (a busy machine, a page fault), so that its next clock read or idle wait comes
// that much later.
class StallingClock : public Clock {
public:
    explicit StallingClock(VirtualClock& clock) : _clock(clock) {}

    // The first clock read once trigger() holds, after skip such reads have been let pass,
    // stalls for span. Triggers are checked at every read, in the order given.
    void stallWhen(std::function<bool()> trigger, Nanoseconds span, int skip = 0);
    int stallsDone() const { return _done; }
    // Drops the stalls that have not happened.
    void clearStalls() { _stalls.clear(); }

    uint64_t ticks() override;
    void sleepSeconds(unsigned seconds) override;
    void idleWait(unsigned us) override;

private:
    void stallIfDue();
    struct Stall {
        std::function<bool()> trigger;
        Nanoseconds span;
        int skip;
    };
    VirtualClock& _clock;
    std::vector<Stall> _stalls;
    int _done = 0;
};

// The drive's clock on a busy machine: its process stops at random moments, at a mean rate
// per second of virtual time, for lengths drawn from a list (a measured distribution, or
// logUniform()). A stall can fall on any clock read or idle wait; the same seed gives the
// same stalls.
class RandomStallClock : public Clock {
public:
    RandomStallClock(VirtualClock& clock, uint64_t seed, double stallsPerSecond, std::vector<Nanoseconds> lengths);

    // count lengths spread evenly over the logarithm of [from, to].
    static std::vector<Nanoseconds> logUniform(uint64_t seed, int count, Nanoseconds from, Nanoseconds to);

    uint64_t stallsDone() const { return _done; }

    uint64_t ticks() override;
    void sleepSeconds(unsigned seconds) override;
    void idleWait(unsigned us) override;

private:
    void stallIfDue();
    void scheduleNext();

    VirtualClock& _clock;
    std::mt19937_64 _random;
    double _meanGapNs;
    std::vector<Nanoseconds> _lengths;
    Nanoseconds _next;
    uint64_t _done = 0;
};

// Lines pulled for a while by nobody in particular: glitches, a second controller, a line
// held for ever.
class LinePulseDevice : public SimDevice {
public:
    struct Pulse {
        Nanoseconds at;
        Lines lines;
        Nanoseconds length;
    };
    // Pulses in time order; they may not overlap.
    LinePulseDevice(SimBus& bus, std::vector<Pulse> pulses);
    ~LinePulseDevice() override;

    // `count` short pulses, each of one of `lines` for `length`, at random times between `from`
    // and `to`, drawn from `seed`.
    static std::vector<Pulse> noise(unsigned seed, Nanoseconds from, Nanoseconds to, int count, Lines lines,
                                    Nanoseconds length);

    Nanoseconds nextEventTime() const override;
    void step(Nanoseconds now) override;

private:
    SimBus& _bus;
    int _slot;
    std::vector<Pulse> _pulses;
    size_t _next = 0;
    bool _on = false;
};
