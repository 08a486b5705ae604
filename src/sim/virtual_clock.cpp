#include "sim/virtual_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "sim/sim_bus.h"

namespace {

uint64_t realNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

void VirtualClock::setPaced(bool paced) {
    // Wake-ups close to the asked time, as the machine's own clock asks for.
    if (paced) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    _paced = paced;
    _realMark = realNs();
}

void VirtualClock::skipRealTime() {
    if (_paced) _realMark = realNs();
}

void VirtualClock::advance(uint64_t ns) {
    if (!_paced) {
        _now += ns;
        if (_bus) _bus->runUntil(_now);
        return;
    }
    const uint64_t start = realNs();
    const uint64_t charge = start - _realMark;
    if (charge > _largestCharge) _largestCharge = charge;
    _now += ns + charge;
    // The devices' work is not the drive's; with none due there is nothing to leave out,
    // and the clock is read once per operation.
    const bool devicesRan = _bus && _bus->runUntil(_now);
    _realMark = devicesRan ? realNs() : start;
}

uint64_t VirtualClock::ticks() {
    advance(kReadCostNs);
    return _now;
}

void VirtualClock::sleepSeconds(unsigned seconds) { advance(static_cast<uint64_t>(seconds) * 1000000000ull); }

void VirtualClock::idleWait(unsigned us) {
    if (!_paced) {
        advance(static_cast<uint64_t>(us) * 1000ull);
        return;
    }
    // The sleep, oversleeping included, is charged as real time.
    timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
    advance(0);
}
