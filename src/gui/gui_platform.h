#pragma once

#include <functional>

#include "gui/screen_pacer.h"

// What the application needs of the platform beyond the drive.
struct GuiPlatform {
    // True while the C64 waits for the drive without a time-out in the middle of a transfer
    // (the drive talks and holds CLOCK between bytes); terminal output is allowed there at a
    // bounded rate. Null: never.
    std::function<bool()> busWaits;
    // Run at the start of every turn (the simulator's control socket).
    std::function<void()> idleWork;
    // The bus's clock in nanoseconds where it is not real time (the simulated board's, which
    // runs faster). Null: real time.
    std::function<uint64_t()> busNs;
    ScreenPacer::Settings pacing;
};
