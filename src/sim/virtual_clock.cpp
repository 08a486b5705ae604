#include "sim/virtual_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "sim/sim_bus.h"

using namespace time_literals;

namespace {

Nanoseconds realNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Nanoseconds(static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec));
}

}  // namespace

void VirtualClock::setPaced(bool paced) {
    // Wake-ups close to the asked time, as the machine's own clock asks for.
    if (paced) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    _paced = paced;
    _realMark = realNow();
}

void VirtualClock::skipRealTime() {
    if (_paced) _realMark = realNow();
}

void VirtualClock::advance(Nanoseconds span) {
    if (!_paced) {
        _now += span;
        if (_bus) _bus->runUntil(_now);
        return;
    }
    const Nanoseconds start = realNow();
    const Nanoseconds charge = start - _realMark;
    if (charge > _largestCharge) _largestCharge = charge;
    _now += span + charge;
    // The devices' work is not the drive's; with none due there is nothing to leave out,
    // and the clock is read once per operation.
    const bool devicesRan = _bus && _bus->runUntil(_now);
    _realMark = devicesRan ? realNow() : start;
}

uint64_t VirtualClock::ticks() {
    advance(kReadCost);
    return _now.count();
}

void VirtualClock::sleepSeconds(unsigned seconds) { advance(1_s * seconds); }

void VirtualClock::idleWait(unsigned us) {
    if (!_paced) {
        advance(1_us * us);
        return;
    }
    // The sleep, oversleeping included, is charged as real time.
    timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
    advance(0_ns);
}
