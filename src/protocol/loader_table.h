#pragma once

#include <cstdint>
#include <span>

// The drive code this drive knows by its start address (M-E) and the hash of the RAM the
// C64 wrote before it (DriveMemory::hash over what it wrote): the fast loaders it can serve.
class LoaderTable {
public:
    struct Entry {
        uint16_t address;
        uint32_t hash;
        const char* name;
    };

    explicit LoaderTable(std::span<const Entry> entries) : _entries(entries) {}
    // The loaders this drive serves: none yet.
    static LoaderTable known();

    // The entry of the code started at address, or null.
    const Entry* find(uint16_t address, uint32_t hash) const;

private:
    std::span<const Entry> _entries;
};
