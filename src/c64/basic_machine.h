#pragma once

#include <cstdint>
#include <vector>

#include "c64/c64_machine.h"
#include "c64/c64_timing.h"

// The C64 as BASIC leaves it after a LOAD, for running what was loaded on the real 6502:
// RAM with the KERNAL's vectors and BASIC's pointers, CIAs set up as the KERNAL sets them,
// and in place of the ROM (banked in as the 6510's port says) a few stand-ins of our own at
// the addresses a loaded program calls: the interrupt entry (registers saved, JMP (0314h)) and its end at EA31h (CIA 1
// acknowledged, registers back, RTI), an NMI that returns, and LINKPRG (A533h), which
// returns without touching the lines. READY (A474h) and the error handler the vector at
// 0300h points to (E38Bh) end the run: that is where BASIC takes over again.
class BasicMachine {
public:
    enum class End { kRunning, kReady, kError, kJammed };

    static constexpr uint16_t kBasicStart = 0x0801;
    static constexpr uint16_t kReady = 0xa474;
    static constexpr uint16_t kErrorHandler = 0xe38b;

    // RAM holds ramFill but where the KERNAL and BASIC set it up.
    explicit BasicMachine(const C64TimingModel& timing, uint8_t ramFill = 0);

    // What a LOAD put into memory.
    void load(uint16_t at, const std::vector<uint8_t>& bytes);
    // Begins executing at `pc` with the next step.
    void start(uint16_t pc);
    // One clock cycle with `pulledByOthers` held by the other devices.
    void step(Lines pulledByOthers);
    Lines pulled() const { return _machine.pulled(); }
    End end() const { return _end; }
    // BASIC's error number (X at the error handler).
    uint8_t errorNumber() const { return _error; }
    // The KERNAL's interrupt found the STOP key down (its row in STKEY).
    void pressStop() { _machine.ram()[kStkey] = 0x7f; }

    // The load as the KERNAL leaves it: its start (MEMUSS, 00C3h) to its end (EAL, 00AEh), ST.
    uint16_t loadStart() const { return word(0xc3); }
    uint16_t loadEnd() const { return word(0xae); }
    uint8_t st() const { return _machine.ram()[0x90]; }
    const std::array<uint8_t, 65536>& ram() const { return _machine.ram(); }

private:
    static constexpr uint16_t kStkey = 0x91;
    uint16_t word(uint16_t at) const;

    VicDmaSchedule _vic;
    C64Machine _machine;
    End _end = End::kRunning;
    uint8_t _error = 0;
};
