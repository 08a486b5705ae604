#include "sim/sim_actor.h"

SimActor::SimActor(SimBus& bus, Nanoseconds reaction)
    : _bus(bus), _slot(bus.attach(this)), _reaction(reaction), _now(bus.now()), _lines(bus.lines()) {}

SimActor::~SimActor() {
    _task = SimTask<void>();
    _bus.detach(this);
}

void SimActor::Delay::await_suspend(std::coroutine_handle<> h) noexcept {
    actor->_resume = h;
    actor->_waitingLines = false;
    actor->_wakeAt = actor->_now + span;
}

void SimActor::Until::await_suspend(std::coroutine_handle<> h) noexcept {
    actor->_resume = h;
    actor->_waitingLines = true;
    actor->_mask = mask;
    actor->_want = want;
    actor->_timeoutAt = timeout == kForever ? kForever : actor->_now + timeout;
    actor->_wakeAt = actor->_timeoutAt;
}

Nanoseconds SimActor::nextEventTime() const { return _pendingAt < _wakeAt ? _pendingAt : _wakeAt; }

void SimActor::step(Nanoseconds now) {
    _now = now;
    if (_pendingAt <= now) {
        _pendingAt = kForever;
        _task = std::move(_pending);
        _resume = nullptr;
        _waitingLines = false;
        _wakeAt = kForever;
        _task.handle().resume();
        return;
    }
    _wakeAt = kForever;
    if (_waitingLines && !matches(_mask, _want) && now < _timeoutAt) {
        _wakeAt = _timeoutAt;  // the state came and went within the reaction time
        return;
    }
    _waitingLines = false;
    std::coroutine_handle<> h = _resume;
    _resume = nullptr;
    if (h) h.resume();
}

void SimActor::linesChanged(Nanoseconds now) {
    _now = now;
    const Lines before = _lines;
    _lines = _bus.lines();
    if (before != _lines) onLinesChanged(before, _lines);
    if (_waitingLines && matches(_mask, _want)) {
        Nanoseconds at = now + _reaction;
        if (at < _wakeAt) _wakeAt = at;
    }
}

void SimActor::restart(SimTask<void> task) {
    _pending = std::move(task);
    _pendingAt = _now;
    _bus.reschedule();
}

void SimActor::setOutputs(Lines asserted) { _bus.setOutputs(_slot, asserted, _now); }

SimTask<int> SimActor::listenBits() {
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        co_await until(Line::Clock, Lines());
        if (!lines().has(Line::Data)) value |= 1 << bit;
        co_await until(Line::Clock, Line::Clock);
    }
    co_return value;
}
