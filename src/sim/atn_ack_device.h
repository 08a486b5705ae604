#pragma once

#include <cstdint>

#include "sim/sim_bus.h"

// A 1541 on the bus that is never addressed, as far as the lines show it: on each fall of
// ATN its hardware pulls DATA at once, whatever its CPU is at, and lets go once the CPU has
// taken the ATN (kCpuAnswerNs later) or ATN is let go. After that it keeps off the lines,
// as a listener that never holds up a command for another device.
class AtnAckDevice : public SimDevice {
public:
    static constexpr uint64_t kCpuAnswerNs = 1'000'000;

    explicit AtnAckDevice(SimBus& bus);
    ~AtnAckDevice() override;
    AtnAckDevice(const AtnAckDevice&) = delete;
    AtnAckDevice& operator=(const AtnAckDevice&) = delete;

    uint64_t nextEventTime() const override { return _releaseAt; }
    void step(uint64_t now) override;
    void linesChanged(uint64_t now) override;

private:
    SimBus& _bus;
    int _slot;
    bool _atn = false;
    uint64_t _releaseAt = UINT64_MAX;
};
