#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The drive's memory as M-W, M-R and M-E reach it: the 2 KiB of RAM of a 1541 at 0000h to
// 07FFh. A 1541 decodes its addresses below 8000h only partly, so its RAM shows again at
// 0800h and 1000h (and every 2000h up to 7FFFh), beside its two interface chips at 1800h and
// 1C00h; drive code may use those mirrors, so they reach the same RAM here. The chips and the
// ROM (8000h up) are not there: they read as 00h and take no writes, so a fast loader that
// probes the ROM (its reset vector at FFFEh) finds no drive it knows and uses the KERNAL's.
class DriveMemory {
public:
    static constexpr size_t kRamSize = 0x800;

    DriveMemory() { reset(); }
    // Power-on: the RAM cleared, nothing written.
    void reset();

    void write(uint16_t address, uint8_t value);
    // What the drive itself puts into RAM (a block it read): not counted as written.
    void load(uint16_t address, const uint8_t* bytes, size_t count);
    uint8_t read(uint16_t address) const;
    // count bytes from address on, wrapping at FFFFh.
    std::vector<uint8_t> read(uint16_t address, int count) const;

    // The RAM written since reset, lowest to highest address written; false when none was.
    bool written(uint16_t& first, uint16_t& last) const;
    // A 32-bit FNV-1a hash of the RAM from first to last: what identifies uploaded drive code.
    uint32_t hash(uint16_t first, uint16_t last) const;

private:
    // The RAM offset of address, or -1 outside it.
    static int ramOffset(uint16_t address);

    std::array<uint8_t, kRamSize> _ram{};
    int _firstWritten = -1;
    int _lastWritten = -1;
};
