#pragma once

#include <coroutine>
#include <cstdint>

#include "sim/sim_bus.h"
#include "sim/sim_task.h"

// A bus participant written as a coroutine in nanoseconds: it waits for time to pass or for
// the lines to reach a state (noticed after its reaction time), and drives its own outputs.
class SimActor : public SimDevice {
public:
    SimActor(SimBus& bus, uint64_t reactionNs);
    ~SimActor() override;
    SimActor(const SimActor&) = delete;
    SimActor& operator=(const SimActor&) = delete;

    uint64_t nextEventTime() const override;
    void step(uint64_t now) override;
    void linesChanged(uint64_t now) override;

protected:
    static constexpr uint64_t kForever = UINT64_MAX;

    struct Delay {
        SimActor* actor;
        uint64_t ns;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() const noexcept {}
    };
    // Resumes with true once (lines & mask) == want, false when timeoutNs passes first.
    struct Until {
        SimActor* actor;
        Lines mask, want;
        uint64_t timeoutNs;
        bool await_ready() const noexcept { return actor->matches(mask, want); }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        bool await_resume() const noexcept { return actor->matches(mask, want); }
    };

    Delay after(uint64_t ns) { return Delay{this, ns}; }
    Until until(Lines mask, Lines want, uint64_t timeoutNs = kForever) { return Until{this, mask, want, timeoutNs}; }

    // A listener's eight bits of a byte, each read while CLOCK is released (DATA released is
    // a 1); ends with CLOCK held after the last bit.
    SimTask<int> listenBits();

    // Drops whatever runs and starts `task` at the present time (once the running coroutine,
    // if any, has suspended).
    void restart(SimTask<void> task);
    void setOutputs(Lines asserted);
    Lines lines() const { return _bus.lines(); }
    uint64_t now() const { return _now; }
    // A line change seen by the actor; called before any waiting coroutine is considered.
    virtual void onLinesChanged(Lines /*before*/, Lines /*after*/) {}

    SimBus& _bus;

private:
    bool matches(Lines mask, Lines want) const { return (_bus.lines() & mask) == want; }

    int _slot;
    uint64_t _reactionNs;
    uint64_t _now;
    Lines _lines;
    SimTask<void> _task;
    SimTask<void> _pending;
    uint64_t _pendingNs = kForever;
    std::coroutine_handle<> _resume;
    uint64_t _wakeNs = kForever;     // a delay's end, a reaction or a timeout
    uint64_t _timeoutNs = kForever;  // of the pending Until
    bool _waitingLines = false;
    Lines _mask, _want;
};
