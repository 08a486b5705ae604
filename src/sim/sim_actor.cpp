#include "sim/sim_actor.h"

SimActor::SimActor(SimBus& bus, uint64_t reactionNs)
    : _bus(bus), _slot(bus.attach(this)), _reactionNs(reactionNs), _now(bus.now()), _lines(bus.lines()) {}

SimActor::~SimActor() {
    _task = SimTask<void>();
    _bus.detach(this);
}

void SimActor::Delay::await_suspend(std::coroutine_handle<> h) noexcept {
    actor->_resume = h;
    actor->_waitingLines = false;
    actor->_wakeNs = actor->_now + ns;
}

void SimActor::Until::await_suspend(std::coroutine_handle<> h) noexcept {
    actor->_resume = h;
    actor->_waitingLines = true;
    actor->_mask = mask;
    actor->_want = want;
    actor->_timeoutNs = timeoutNs == kForever ? kForever : actor->_now + timeoutNs;
    actor->_wakeNs = actor->_timeoutNs;
}

uint64_t SimActor::nextEventTime() const { return _pendingNs < _wakeNs ? _pendingNs : _wakeNs; }

void SimActor::step(uint64_t now) {
    _now = now;
    if (_pendingNs <= now) {
        _pendingNs = kForever;
        _task = std::move(_pending);
        _resume = nullptr;
        _waitingLines = false;
        _wakeNs = kForever;
        _task.handle().resume();
        return;
    }
    _wakeNs = kForever;
    if (_waitingLines && !matches(_mask, _want) && now < _timeoutNs) {
        _wakeNs = _timeoutNs;  // the state came and went within the reaction time
        return;
    }
    _waitingLines = false;
    std::coroutine_handle<> h = _resume;
    _resume = nullptr;
    if (h) h.resume();
}

void SimActor::linesChanged(uint64_t now) {
    _now = now;
    const Lines before = _lines;
    _lines = _bus.lines();
    if (before != _lines) onLinesChanged(before, _lines);
    if (_waitingLines && matches(_mask, _want)) {
        uint64_t at = now + _reactionNs;
        if (at < _wakeNs) _wakeNs = at;
    }
}

void SimActor::restart(SimTask<void> task) {
    _pending = std::move(task);
    _pendingNs = _now;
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
