#pragma once

#include <cstdint>

#include "misc/time_count.h"
#include "platform/clock.h"

class SimBus;

// Virtual time in nanoseconds (1000 ticks per microsecond). Nothing really waits: reading
// the clock costs a small slice, sleeps advance it, and every advance first runs the
// simulated bus up to the new time.
class VirtualClock : public Clock {
public:
    static constexpr uint64_t kTicksPerUs = 1000;
    static constexpr Nanoseconds kReadCost = Nanoseconds(250);

    explicit VirtualClock(SimBus* bus = nullptr) : _bus(bus) {}

    Nanoseconds now() const { return _now; }
    void advance(Nanoseconds span);

    // Paced: virtual time also advances by the real time the drive's own code takes between
    // two clock operations (a user-interface turn, a redraw, a file opened; not the work of
    // the simulated devices), and idle waits really sleep. The virtual C64 then suffers a
    // slow turn exactly as a real one would.
    void setPaced(bool paced);
    // The real time since the last clock operation was not the drive's (the simulator's
    // own control work, or the devices told of a line the drive changed); it is not charged.
    void skipRealTime();
    // The most real time charged at once since the last reset: the drive's longest stall.
    Nanoseconds largestCharge() const { return _largestCharge; }
    void resetLargestCharge() { _largestCharge = Nanoseconds(0); }

    uint64_t ticks() override;
    void sleepSeconds(unsigned seconds) override;
    void idleWait(unsigned us) override;

private:
    SimBus* _bus;
    Nanoseconds _now;
    bool _paced = false;
    Nanoseconds _realMark;  // real time at the end of the last clock operation
    Nanoseconds _largestCharge;
};
