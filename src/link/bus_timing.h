#pragma once

#include <cstdint>

// The serial bus's timing: the C64's side as KERNAL 901227-03 counts it, in its own cycles
// under the names of the published serial bus timing table, and the drive's windows derived
// from it. Every C64 time the drive, the virtual C64 and the latency model use is written
// here and nowhere else.

// The C64's CPU clock: the 6569's (PAL) is the slower, the 6567R8's (NTSC) the faster.
constexpr uint64_t kPalHz = 985'248;
constexpr uint64_t kNtscHz = 1'022'727;

// A count of cycles in nanoseconds, rounded down, on either clock (NTSC gives a C64's least
// times, PAL its longest).
constexpr uint64_t util_cyclesNs(uint64_t cycles, uint64_t hz) { return cycles * 1'000'000'000 / hz; }
constexpr uint64_t util_palNs(uint64_t cycles) { return util_cyclesNs(cycles, kPalHz); }
constexpr uint64_t util_ntscNs(uint64_t cycles) { return util_cyclesNs(cycles, kNtscHz); }
// Rounded down to a multiple of stepNs.
constexpr uint64_t util_floorNs(uint64_t ns, uint64_t stepNs) { return ns / stepNs * stepNs; }

// The VIC-II's DMA: a badline stops the CPU for 43 cycles, 8 sprites on a line for 19 more
// (3 of lead-in and 2 a sprite). One look of a KERNAL loop may thus come this much later.
constexpr uint64_t kBadlineStallCycles = 43;
constexpr uint64_t kSpritesStallCycles = 3 + 2 * 8;
constexpr uint64_t kDmaStallCycles = kSpritesStallCycles + kBadlineStallCycles + kSpritesStallCycles;

// The C64 talking (ISOUR, CIOUT):
constexpr uint64_t kTvCycles = 26;       // T_V: a bit valid, CLOCK released
constexpr uint64_t kTsCycles = 68;       // T_S: CLOCK held before bits 1 to 7 (68 or 70)
constexpr uint64_t kTsFirstCycles = 71;  // T_S before bit 0 (71 or 73)
// T_F: its wait for the frame acknowledgement, CIA 1 timer B's high byte 04h times 256 plus
// the low latch L (0 at the least).
constexpr uint64_t kTfTimerCycles = 1024;
// The C64 listening (ACPTR):
// T_YE: its wait for a byte's first CLOCK pull, timer B's high byte 01h times 256 plus L;
// it runs out 240 cycles after the ready-for-data at the soonest.
constexpr uint64_t kTyeTimerCycles = 256;
constexpr uint64_t kTyeSoonestCycles = 240;
constexpr uint64_t kTeiCycles = 84;  // T_EI: its end-of-data answer, DATA held
// Its end-of-data answer begins this long after the ready-for-data at the soonest, and its
// second timer period, after which it gives up on the byte and asks anew, ends this long
// after the first began (less a look a badline stretches).
constexpr uint64_t kAnswerSoonestCycles = 265;
constexpr uint64_t kGiveUpCycles = 612;
// The C64 as controller: W1MS with its call and return, and the one look for DATA after
// ATN that finds a device present or not.
constexpr uint64_t kW1msCycles = 937;
constexpr uint64_t kTatSampleCycles = 1017;
// The published table's times for any device on the bus, where no KERNAL count gives them.
constexpr uint64_t kTneMaxNs = 200'000;       // T_NE: a later first CLOCK pull means end-of-data
constexpr uint64_t kTyeMinNs = 200'000;       // T_YE: a listener waits this long before its answer
constexpr uint64_t kTyeTypicalNs = 250'000;   // T_YE, typical
constexpr uint64_t kTeiDeviceMinNs = 80'000;  // T_EI: a device's end-of-data answer

// The drive listening to the C64: the least times of its phases at NTSC, in whole
// microseconds (a badline only makes them longer).
constexpr uint64_t kBitValidMinNs = util_floorNs(util_ntscNs(kTvCycles), 1'000);  // 25 us
constexpr uint64_t kBitSetupMinNs = util_floorNs(util_ntscNs(kTsCycles), 1'000);  // 66 us
// A byte from its first CLOCK pull to the end of the C64's wait for its acknowledgement,
// after which the C64 lets go of CLOCK, in whole 100 us.
constexpr uint64_t kWholeByteMinNs =
    util_floorNs(util_ntscNs(kTsFirstCycles + 8 * kTvCycles + 7 * kTsCycles + kTfTimerCycles), 100'000);
// Looks that find CLOCK released this long prove the talker silent: longer than the longest
// bit-valid phase, stretched by a badline and sprites.
constexpr uint64_t kQuietProofNs = 150'000;
// The latest acknowledgement of a byte: the frame timer at NTSC less 10 %, in whole 100 us,
// so that the C64 has not given up on a byte the drive takes.
constexpr uint64_t kFrameAckNs = util_floorNs(util_ntscNs(kTfTimerCycles) * 9 / 10, 100'000);
// This much silence after the ready-for-data is end-of-data.
constexpr uint64_t kEoiSilenceNs = kTyeTypicalNs;
// The latest answer to ATN: the presence sample at NTSC in whole 100 us, less 100 us, since
// an answer that passes the sample can still miss a later command byte and freeze the C64.
constexpr uint64_t kAtnAnswerNs = util_floorNs(util_ntscNs(kTatSampleCycles), 100'000) - 100'000;

// The drive talking to the C64, which times the wait for a byte on its T_YE timer. When the
// timer runs out it answers end-of-data and takes the byte that follows for the last one;
// when it runs out again it gives up on the byte and asks for it anew, and a byte begun
// after that is read one bit off.
// Begun within this of the ready-for-data, a byte is never taken for the last (a timer that
// runs out as it begins shows as the answer in the set-up, which the drive watches for);
constexpr uint64_t kStartInTimeNs = kTneMaxNs;
// begun within this, it is never read one bit off, but may be taken for the last;
constexpr uint64_t kStartBeforeGiveUpNs = 450'000;
// the same after the end of an end-of-data answer, from which the second period runs.
constexpr uint64_t kStartAfterAnswerNs = 150'000;
// A wait whose looks were never this far apart saw the ready-for-data itself, not the end of
// an answer the drive slept through; such an end comes no sooner than this after the drive's
// ready-to-send.
constexpr uint64_t kAnswerHiddenNs = util_floorNs(util_ntscNs(kAnswerSoonestCycles), 50'000);
constexpr uint64_t kAnswerEndNs = 330'000;

static_assert(kBitValidMinNs == 25'000 && kBitSetupMinNs == 66'000 && kWholeByteMinNs == 1'700'000);
static_assert(kFrameAckNs == 900'000 && kAtnAnswerNs == 800'000 && kAnswerHiddenNs == 250'000);
// The proof of silence outlasts a bit-valid phase with every stall (PAL, the slower).
static_assert(kQuietProofNs > util_palNs(kTvCycles + kDmaStallCycles));
// End-of-data is silence longer than a talker's latest start of any other byte.
static_assert(kEoiSilenceNs > kTneMaxNs);
// A byte is longer than the set-up phase the drive's look at it may fall in.
static_assert(kWholeByteMinNs > kBitSetupMinNs && kBitSetupMinNs > kBitValidMinNs);
// The drive's latest acknowledgement comes before the C64's frame timer runs out.
static_assert(kFrameAckNs < util_ntscNs(kTfTimerCycles));
// The ATN answer comes before the presence sample.
static_assert(kAtnAnswerNs < util_ntscNs(kTatSampleCycles));
// A start in time comes before the listener's timer runs out; one before it gives up, before
// its second period ends with a stretched look; one after an answer, within a period.
static_assert(kStartInTimeNs < util_ntscNs(kTyeSoonestCycles));
static_assert(kStartBeforeGiveUpNs < util_ntscNs(kGiveUpCycles - kDmaStallCycles - 35));
static_assert(kStartAfterAnswerNs < util_ntscNs(kTyeSoonestCycles - kDmaStallCycles));
// The end of an answer the drive slept through comes after the hidden gap it needs.
static_assert(kAnswerHiddenNs <= util_ntscNs(kAnswerSoonestCycles) &&
              kAnswerEndNs <= util_ntscNs(kAnswerSoonestCycles + kTeiCycles));
