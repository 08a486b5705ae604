#pragma once

#include <cstdint>

#include "platform/clock.h"

class SimBus;

// Virtual time in nanoseconds (1000 ticks per microsecond). Nothing really waits: reading
// the clock costs a small slice, sleeps advance it, and every advance first runs the
// simulated bus up to the new time.
class VirtualClock : public Clock {
public:
    static constexpr uint64_t kTicksPerUs = 1000;
    static constexpr uint64_t kReadCostNs = 250;

    explicit VirtualClock(SimBus* bus = nullptr) : _bus(bus) {}
    void setBus(SimBus* bus) { _bus = bus; }

    uint64_t now() const { return _now; }
    void advance(uint64_t ns);

    uint64_t ticks() override;
    void sleepSeconds(unsigned seconds) override;
    void idleWait(unsigned us) override;

private:
    SimBus* _bus;
    uint64_t _now = 0;
};
