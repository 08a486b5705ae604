#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/bus_lines.h"
#include "misc/time_count.h"

// What the drive's main loop knows of the bus between two commands, and what it does at its
// next turn. It holds no line itself: the loop shows it the lines it read and tells it what
// the commands found.
class BusSession {
public:
    enum class State {
        // The last LISTEN or TALK was for another device, or none came yet.
        kIdle,
        // The last LISTEN or TALK was for this drive.
        kAddressed,
        // Addressed, and the C64 as talker may still be at a byte: the drive waits for one,
        // or refused one, or its wait ran out, and no ATN came since.
        kTalkerMayGoOn,
        // Addressed; the C64 was rescued from its turnaround and has not moved since: it is
        // hung, and another rescue would only keep the idle turns from coming.
        kRescued,
        // ATN outlasted every wait of a command: the bus is left alone until it is released,
        // and the session then goes on from the state it was in.
        kAtnHeld,
    };

    // What the loop does at this turn.
    enum class Turn {
        kCommand,  // a new ATN: answer it and read the command
        kRescue,   // the C64 waits for a talker it addressed while the drive was away
        kIdle,     // the idle work, the sleep and the user interface
    };

    struct Next {
        Turn turn;
        bool atnReleased;  // a held ATN was let go at this turn
    };

    // Longer than any command holds a line: past it the user is told of the line.
    static constexpr Nanoseconds kStuck = Nanoseconds(2'000'000'000);
    static constexpr Nanoseconds kWatchAfter = Nanoseconds(100'000'000);

    // The turn for the lines read, and the state it leaves.
    Next step(Lines lines);

    // The command just read addressed this drive, or another device.
    void addressed(bool thisDrive);
    // The drive begins to wait for a byte from the C64, or has it.
    void byteAwaited();
    void byteDone();
    // ATN stays held past the command's waits: the bus is left alone until it is released.
    void leaveWhileAtnHeld();
    // The C64 was given its turnaround after a command the drive missed.
    void rescued();

    State state() const { return _state; }
    bool atnHeld() const { return _state == State::kAtnHeld; }
    // The idle work holds DATA, as a busy drive does, so that a C64 which begins a command
    // meanwhile finds the drive there. Only after a command for this drive (another device
    // may use the lines without ATN after its own), not while a talker the drive failed may
    // still wait for the listeners to let go, and not while ATN is held, when the bus is
    // left alone.
    bool busy() const { return _state == State::kAddressed || _state == State::kRescued; }

    // At an idle turn: the lines read, the sleep the turn takes, and now, the time in
    // nanoseconds. Gives what to tell the user: once for ATN or DATA held past kStuck, and
    // once more when it is let go. (CLOCK is not told: a C64 holds it from its reset until
    // its first bus command.) The clock is read only for a line that stayed held
    // through kWatchAfter of idle sleeps, so that the turns between the bytes of a
    // command keep their timing. DATA is not told while the rescued C64 holds it: the
    // rescue was told.
    std::vector<std::string> watchHeld(Lines lines, Nanoseconds sleep, const std::function<Nanoseconds()>& now);

private:
    State _state = State::kIdle;
    State _beforeAtnHeld = State::kIdle;
    struct Held {
        Nanoseconds slept;  // idle sleeps while held, until the clock is read
        Nanoseconds since;  // the first clock reading, kWatchAfter or more into the hold
        bool timed = false;
        bool told = false;
    };
    std::array<Held, 2> _held{};  // ATN, DATA
};
