#pragma once

#include "sim/sim_bus.h"

// A 1541 on the bus that is never addressed, as far as the lines show it: on each fall of
// ATN its hardware pulls DATA at once, whatever its CPU is at, and lets go once the CPU has
// taken the ATN (kCpuAnswer later) or ATN is let go. After that it keeps off the lines,
// as a listener that never holds up a command for another device.
class AtnAckDevice : public SimDevice {
public:
    static constexpr Nanoseconds kCpuAnswer = Nanoseconds(1'000'000);

    explicit AtnAckDevice(SimBus& bus);
    ~AtnAckDevice() override;
    AtnAckDevice(const AtnAckDevice&) = delete;
    AtnAckDevice& operator=(const AtnAckDevice&) = delete;

    Nanoseconds nextEventTime() const override { return _releaseAt; }
    void step(Nanoseconds now) override;
    void linesChanged(Nanoseconds now) override;

private:
    SimBus& _bus;
    int _slot;
    bool _atn = false;
    Nanoseconds _releaseAt = Nanoseconds::never();
};
