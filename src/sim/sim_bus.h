#pragma once

#include <cstddef>
#include <vector>

#include "link/bus_lines.h"
#include "misc/time_count.h"

class SimBus;

// One more participant on the simulated bus, stepped in virtual time.
class SimDevice {
public:
    virtual ~SimDevice() = default;
    // Time of the device's next own action; never() when it only waits for line changes.
    virtual Nanoseconds nextEventTime() const = 0;
    // Carries out the action due at `now` (`now` == nextEventTime()).
    virtual void step(Nanoseconds now) = 0;
    // Some participant changed the lines at time now.
    virtual void linesChanged(Nanoseconds /*now*/) {}
};

// Open-collector lines as the wired-AND of every participant's outputs, and the scheduler
// that runs the simulated devices up to the time of each access from the PC side.
class SimBus {
public:
    // The PC side's outputs (the cable) use slot 0; each attached device gets its own.
    SimBus() : _outputs(1) {}

    int attach(SimDevice* device);
    void detach(SimDevice* device);
    // Lines asserted by participant `slot`; other participants are told at once.
    void setOutputs(int slot, Lines asserted, Nanoseconds now);
    Lines outputs(int slot) const { return _outputs[static_cast<size_t>(slot)]; }
    // Lines asserted by anyone; by anyone but slot.
    Lines lines() const;
    Lines linesExcept(int slot) const;
    // Runs every device's actions due up to and including t, in time order; false when
    // none can be due, so that no device was asked.
    bool runUntil(Nanoseconds t) {
        if (t < _nextDue) {
            if (t > _now) _now = t;
            return false;
        }
        runDue(t);
        return true;
    }
    Nanoseconds now() const { return _now; }
    // A device whose next event time changed outside step() and linesChanged() (a test or
    // a control socket started it) says so here.
    void reschedule() { _nextDue = Nanoseconds(0); }

private:
    void runDue(Nanoseconds t);

    std::vector<SimDevice*> _devices;  // index + 1 is the device's slot
    std::vector<Lines> _outputs;
    Nanoseconds _now;
    // No device acts before this time: the PC side reads the clock millions of times a
    // virtual second, and most reads need not ask every device.
    Nanoseconds _nextDue;
};
