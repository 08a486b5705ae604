#pragma once

#include <cstdint>
#include <vector>

// The moments of a LOAD at which the drive's lateness changes what the C64 does, as the
// KERNAL times them, and the share of loads a machine's stalls would make fail there.
struct LoadWindow {
    const char* what;
    uint32_t toleranceUs;  // how late the drive may be there
    uint32_t lengthUs;     // how long the drive must keep looking at a stretch (0: a moment)
    uint32_t perLoad;      // how often one LOAD meets it
    bool fromSleep;        // met while the drive sleeps in its idle turn, not while it spins
};

// The model LOAD: LOAD"FILENAME",8 of a 100-block file, to a C64 whose timer latch is as
// power-on leaves it.
const std::vector<LoadWindow>& loadWindows();

// The expected failures per LOAD at window for the stalls seen while spinning for spunNs, or
// for a window met from a sleep, for the late wake-ups seen in sleeps sleeps.
double failuresPerLoad(const LoadWindow& window, const std::vector<uint64_t>& stallsNs, uint64_t spunNs,
                       const std::vector<uint64_t>& lateWakesNs, uint64_t sleeps);
// The share of loads that fail for expected failures per load (a stall is a rare event).
double failedShare(double expectedPerLoad);
