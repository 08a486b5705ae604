#pragma once

#include <cstdint>

// When the user interface may write to the terminal. The C64 sends its commands in bursts,
// each ATN within a few hundred microseconds of the last command, and the drive must answer
// every ATN within about 0.9 ms: a turn that draws in such a gap can make the C64 give up.
// So terminal output waits until the bus has been quiet for a while, except at the points
// where the C64 waits for the drive without a time-out in the middle of a transfer (the
// drive talks and holds CLOCK between bytes), where it may show progress at a bounded rate.
// Times are in nanoseconds.
class ScreenPacer {
public:
    struct Settings {
        // A turn that begins this long after the previous one ended had a bus command
        // between them (an idle turn lasts about 100 us; any command lasts over 1 ms).
        uint64_t busGapNs = 500'000;
        // Quiet time after the last command before the screen is brought up to date.
        uint64_t quietNs = 50'000'000;
        // Least time between two screen updates while the bus is busy, at safe points.
        uint64_t safePeriodNs = 100'000'000;
        // Least time between two status-row updates of idle turns (the spinner).
        uint64_t idlePeriodNs = 50'000'000;
    };

    ScreenPacer() = default;
    explicit ScreenPacer(const Settings& settings) : _settings(settings) {}

    const Settings& settings() const { return _settings; }

    // Brackets one user-interface turn.
    void turnBegins(uint64_t now);
    void turnEnds(uint64_t now) { _lastTurnEnd = now; }

    // True once the bus has been quiet long enough for a full screen update.
    bool quiet(uint64_t now) const { return now - _lastBusActivity >= _settings.quietNs; }
    // At a safe point: an update is due when safePeriodNs have passed since the last one.
    bool safeUpdateDue(uint64_t now) const { return now - _lastSafeUpdate >= _settings.safePeriodNs; }
    void safeUpdated(uint64_t now) { _lastSafeUpdate = now; }
    // In a quiet idle turn: true at most once per idlePeriodNs, and then counts as an update.
    bool takeIdleUpdate(uint64_t now);

private:
    Settings _settings;
    uint64_t _lastTurnEnd = 0;
    uint64_t _lastBusActivity = 0;
    uint64_t _lastSafeUpdate = 0;
    uint64_t _lastIdleUpdate = 0;
    bool _turned = false;
};
