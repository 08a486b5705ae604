#include "protocol/loader_table.h"

LoaderTable LoaderTable::known() { return LoaderTable({}); }

const LoaderTable::Entry* LoaderTable::find(uint16_t address, uint32_t hash) const {
    for (const Entry& e : _entries)
        if (e.address == address && e.hash == hash) return &e;
    return nullptr;
}
