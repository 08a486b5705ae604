#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "c64/cia.h"
#include "c64/cpu6502.h"
#include "c64/vic_dma.h"
#include "link/bus_lines.h"
#include "misc/time_count.h"

// The parts of a C64 that a loader running on it meets, stepped one clock cycle at a time:
// 64 KiB of RAM, the CPU, CIA 1 at DC00h (its IRQ on the CPU's IRQ), CIA 2 at DD00h (its
// IRQ on NMI, port A on the serial bus), and the VIC-II's DMA as a schedule. No ROM of the
// C64's: the KERNAL's part is played elsewhere, what it left in memory is loaded here, and
// what stands in for its routines goes in with loadRom(). The VIC-II's,
// SID's and colour RAM's registers and the expansion I/O pages read and write as RAM; each
// access to them is counted in unmodelledIo(), so a program that relied on them shows.
class C64Machine : private Cpu6502::Bus {
public:
    explicit C64Machine(const VicDmaSchedule& vic);
    C64Machine(const C64Machine&) = delete;
    C64Machine& operator=(const C64Machine&) = delete;

    // The I/O state the KERNAL leaves after its start: port A driving the serial lines with
    // none pulled, CIA 1's timer A running with `latch` and its interrupt enabled.
    void setUpAsKernal(uint16_t latch);

    // One clock cycle while `pulledByOthers` are held by the other devices.
    Cpu6502::Cycle step(Lines pulledByOthers);
    // The serial lines the C64 pulls.
    Lines pulled() const;
    // Cycles stepped since power-on; cycle 0 is the first cycle of raster line 0.
    Cycles now() const { return _now; }

    void load(uint16_t at, const std::vector<uint8_t>& bytes);
    // ROM at `at` (in BASIC's A000h-BFFFh or the KERNAL's E000h-FFFFh): read there while the
    // 6510's port at 0001h shows it, as a real C64 banks it in; writes go to the RAM beneath.
    void loadRom(uint16_t at, const std::vector<uint8_t>& bytes);
    std::array<uint8_t, 65536>& ram() { return _ram; }
    const std::array<uint8_t, 65536>& ram() const { return _ram; }
    Cpu6502& cpu() { return _cpu; }
    Cia& cia1() { return _cia1; }
    Cia& cia2() { return _cia2; }
    unsigned unmodelledIo() const { return _unmodelled + _cia1.unmodelledAccesses() + _cia2.unmodelledAccesses(); }

private:
    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    // The chip at `address`: 1 or 2 for a CIA, 0 for RAM; counts unmodelled I/O.
    int decode(uint16_t address);

    std::array<uint8_t, 65536> _ram{};
    std::array<uint8_t, 65536> _rom{};
    std::array<bool, 256> _romPage{};  // pages loadRom() filled
    Cpu6502 _cpu;
    Cia _cia1, _cia2;
    VicDmaSchedule _vic;
    Cycles _now{0};
    unsigned _unmodelled = 0;
};
