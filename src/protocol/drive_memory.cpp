#include "protocol/drive_memory.h"

void DriveMemory::reset() {
    _ram.fill(0);
    _firstWritten = _lastWritten = -1;
}

int DriveMemory::ramOffset(uint16_t address) {
    if (address >= 0x8000 || (address & 0x1800) == 0x1800) return -1;
    return address & (kRamSize - 1);
}

void DriveMemory::write(uint16_t address, uint8_t value) {
    const int at = ramOffset(address);
    if (at < 0) return;
    _ram[static_cast<size_t>(at)] = value;
    if (_firstWritten < 0 || at < _firstWritten) _firstWritten = at;
    if (at > _lastWritten) _lastWritten = at;
}

void DriveMemory::load(uint16_t address, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int at = ramOffset(static_cast<uint16_t>(address + i));
        if (at >= 0) _ram[static_cast<size_t>(at)] = bytes[i];
    }
}

uint8_t DriveMemory::read(uint16_t address) const {
    const int at = ramOffset(address);
    return at < 0 ? 0 : _ram[static_cast<size_t>(at)];
}

std::vector<uint8_t> DriveMemory::read(uint16_t address, int count) const {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(read(static_cast<uint16_t>(address + i)));
    return bytes;
}

bool DriveMemory::written(uint16_t& first, uint16_t& last) const {
    if (_firstWritten < 0) return false;
    first = static_cast<uint16_t>(_firstWritten);
    last = static_cast<uint16_t>(_lastWritten);
    return true;
}

uint32_t DriveMemory::hash(uint16_t first, uint16_t last) const {
    uint32_t h = 2166136261u;
    for (int a = first; a <= last; ++a) {
        h ^= read(static_cast<uint16_t>(a));
        h *= 16777619u;
    }
    return h;
}
