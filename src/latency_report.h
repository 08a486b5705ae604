#pragma once

#include <cstdio>

#include "link/bus_timing.h"
#include "platform/latency_probe.h"

// The latency probe as the drive reports it: one line at start-up on the real ports, and the
// whole histogram with the failures it predicts for iecdrive --latency.

// The start-up check: the worst stall of a short probe against what the C64 allows while it
// talks, and a warning when it is more.
void printStartupTiming(FILE* console, const LatencyProbe::Result& result, double seconds);
void printLatencyReport(FILE* console, const LatencyProbe::Result& result, double seconds);

// The most the C64 lets the drive look away while it sends a bit.
constexpr unsigned kC64TalkToleranceUs = kBitValidMinNs / 1000;
