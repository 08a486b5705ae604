#pragma once

#include <coroutine>

#include "sim/sim_bus.h"
#include "sim/sim_task.h"

// A bus participant written as a coroutine in bus time: it waits for time to pass or for
// the lines to reach a state (noticed after its reaction time), and drives its own outputs.
class SimActor : public SimDevice {
public:
    SimActor(SimBus& bus, Nanoseconds reaction);
    ~SimActor() override;
    SimActor(const SimActor&) = delete;
    SimActor& operator=(const SimActor&) = delete;

    Nanoseconds nextEventTime() const override;
    void step(Nanoseconds now) override;
    void linesChanged(Nanoseconds now) override;

protected:
    static constexpr Nanoseconds kForever = Nanoseconds::never();

    struct Delay {
        SimActor* actor;
        Nanoseconds span;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() const noexcept {}
    };
    // Resumes with true once (lines & mask) == want, false when timeout passes first.
    struct Until {
        SimActor* actor;
        Lines mask, want;
        Nanoseconds timeout;
        bool await_ready() const noexcept { return actor->matches(mask, want); }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        bool await_resume() const noexcept { return actor->matches(mask, want); }
    };

    Delay after(Nanoseconds span) { return Delay{this, span}; }
    Until until(Lines mask, Lines want, Nanoseconds timeout = kForever) { return Until{this, mask, want, timeout}; }

    // A listener's eight bits of a byte, each read while CLOCK is released (DATA released is
    // a 1); ends with CLOCK held after the last bit.
    SimTask<int> listenBits();

    // Drops whatever runs and starts `task` at the present time (once the running coroutine,
    // if any, has suspended).
    void restart(SimTask<void> task);
    void setOutputs(Lines asserted);
    Lines lines() const { return _bus.lines(); }
    Nanoseconds now() const { return _now; }
    // A line change seen by the actor; called before any waiting coroutine is considered.
    virtual void onLinesChanged(Lines /*before*/, Lines /*after*/) {}

    SimBus& _bus;

private:
    bool matches(Lines mask, Lines want) const { return (_bus.lines() & mask) == want; }

    int _slot;
    Nanoseconds _reaction;
    Nanoseconds _now;
    Lines _lines;
    SimTask<void> _task;
    SimTask<void> _pending;
    Nanoseconds _pendingAt = kForever;
    std::coroutine_handle<> _resume;
    Nanoseconds _wakeAt = kForever;     // a delay's end, a reaction or a timeout
    Nanoseconds _timeoutAt = kForever;  // of the pending Until
    bool _waitingLines = false;
    Lines _mask, _want;
};
