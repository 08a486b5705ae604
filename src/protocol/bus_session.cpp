#include "protocol/bus_session.h"

namespace {

constexpr const char* kLineNames[2] = {"ATN", "DATA"};

}  // namespace

BusSession::Next BusSession::step(Lines lines) {
    Next next{Turn::kIdle, false};
    if (_state == State::kRescued && lines != Line::Data) _state = State::kAddressed;  // the C64 moved
    if (_state == State::kAtnHeld && !lines.has(Line::Atn)) {
        _state = _beforeAtnHeld;
        next.atnReleased = true;
    }
    if (lines.has(Line::Atn) && _state != State::kAtnHeld) {
        // Whatever it was sending, the C64 has moved on.
        if (_state == State::kTalkerMayGoOn) _state = State::kAddressed;
        next.turn = Turn::kCommand;
    } else if (lines == Line::Data && (_state == State::kAddressed || _state == State::kTalkerMayGoOn)) {
        // The C64 has turned round after a TALK and waits for a talker: the drive was away
        // for the whole command. (After a command for another device, this is a listener of
        // that device's, busy between two bytes.)
        next.turn = Turn::kRescue;
    }
    return next;
}

void BusSession::addressed(bool thisDrive) { _state = thisDrive ? State::kAddressed : State::kIdle; }

void BusSession::byteAwaited() {
    if (_state == State::kAddressed) _state = State::kTalkerMayGoOn;
}

void BusSession::byteDone() {
    if (_state == State::kTalkerMayGoOn) _state = State::kAddressed;
}

void BusSession::leaveWhileAtnHeld() {
    if (_state == State::kAtnHeld) return;
    _beforeAtnHeld = _state;
    _state = State::kAtnHeld;
}

// The rescue was a whole command of the C64's, its ATN included.
void BusSession::rescued() { _state = State::kRescued; }

std::vector<std::string> BusSession::watchHeld(Lines lines, Nanoseconds sleep, const std::function<Nanoseconds()>& now) {
    const bool asserted[2] = {lines.has(Line::Atn), lines.has(Line::Data) && _state != State::kRescued};
    std::vector<std::string> notices;
    Nanoseconds t;
    bool timeRead = false;
    for (size_t i = 0; i < 2; ++i) {
        Held& held = _held[i];
        if (!asserted[i]) {
            if (held.told)
                notices.push_back(std::string(kLineNames[i]) + " is let go again: the drive answers the C64 as before");
            held = Held();
            continue;
        }
        if (held.slept < kWatchAfter) {
            held.slept += sleep;
            continue;
        }
        if (!timeRead) {
            t = now();
            timeRead = true;
        }
        if (!held.timed) {
            held.timed = true;
            held.since = t;
        } else if (!held.told && t - held.since + kWatchAfter >= kStuck) {
            held.told = true;
            const std::string seconds = std::to_string(kStuck / Nanoseconds(1'000'000'000));
            notices.push_back(std::string(kLineNames[i]) + " has been held for " + seconds +
                              " s: is the C64 switched off, or the cable loose?");
        }
    }
    return notices;
}
