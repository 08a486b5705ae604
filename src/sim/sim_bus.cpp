#include "sim/sim_bus.h"

#include <algorithm>

int SimBus::attach(SimDevice* device) {
    _devices.push_back(device);
    _outputs.push_back(Lines());
    _nextDue = Nanoseconds(0);
    return static_cast<int>(_devices.size());
}

void SimBus::detach(SimDevice* device) {
    for (size_t i = 0; i < _devices.size(); ++i) {
        if (_devices[i] != device) continue;
        _devices[i] = nullptr;
        _nextDue = Nanoseconds(0);
        setOutputs(static_cast<int>(i + 1), Lines(), _now);
    }
}

void SimBus::setOutputs(int slot, Lines asserted, Nanoseconds now) {
    Lines& outputs = _outputs[static_cast<size_t>(slot)];
    if (outputs == asserted) return;  // the PC side rewrites its control register whole
    const Lines before = lines();
    outputs = asserted;
    if (lines() == before) return;
    _nextDue = Nanoseconds(0);
    for (SimDevice* d : _devices)
        if (d) d->linesChanged(now);
}

Lines SimBus::lines() const {
    Lines all;
    for (Lines o : _outputs) all |= o;
    return all;
}

Lines SimBus::linesExcept(int slot) const {
    Lines all;
    for (size_t i = 0; i < _outputs.size(); ++i)
        if (static_cast<int>(i) != slot) all |= _outputs[i];
    return all;
}

void SimBus::runDue(Nanoseconds t) {
    for (;;) {
        SimDevice* due = nullptr;
        Nanoseconds when = Nanoseconds::never();
        for (SimDevice* d : _devices) {
            if (!d) continue;
            Nanoseconds next = d->nextEventTime();
            if (next < when) {
                when = next;
                due = d;
            }
        }
        if (!due || when > t) {
            _nextDue = when;
            break;
        }
        _now = std::max(_now, when);
        due->step(when);
    }
    _now = std::max(_now, t);
}
