#include "sim/virtual_clock.h"

#include "sim/sim_bus.h"

void VirtualClock::advance(uint64_t ns) {
    _now += ns;
    if (_bus) _bus->runUntil(_now);
}

uint64_t VirtualClock::ticks() {
    advance(kReadCostNs);
    return _now;
}

void VirtualClock::sleepSeconds(unsigned seconds) { advance(static_cast<uint64_t>(seconds) * 1000000000ull); }

void VirtualClock::idleWait(unsigned us) { advance(static_cast<uint64_t>(us) * 1000ull); }
