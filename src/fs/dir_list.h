#pragma once

#include <cstdint>
#include <string>

// One directory entry. The name is a byte string in the C64's character set, exactly as
// its filesystem made it; nothing above the filesystems changes it.
class DirEntry {
public:
    int32_t getIndex() const { return _index; }
    const char* getName() const { return _name.c_str(); }
    const char* getType() const { return _type.c_str(); }
    uint16_t getBlocks() const { return _blocks; }
    DirEntry* getNext() const { return _next; }

private:
    friend class DirList;
    DirEntry(const char* name, uint16_t blocks, const char* type, int32_t index)
        : _index(index), _name(name), _type(type), _blocks(blocks) {}

    int32_t _index;
    std::string _name;
    std::string _type;
    uint16_t _blocks;
    DirEntry* _next = nullptr;
};

// The directory of one filesystem, in the order its entries were appended.
class DirList {
public:
    DirList() = default;
    DirList(const DirList&) = delete;
    DirList& operator=(const DirList&) = delete;
    ~DirList();

    // blocks keeps its low 16 bits.
    DirEntry* add(const char* name, uint32_t blocks, const char* type);
    // The name may hold any byte but zero; names with other sizes go through this one.
    DirEntry* add(const std::string& name, uint32_t blocks, const char* type) {
        return add(name.c_str(), blocks, type);
    }
    void setHeader(const char* text, uint32_t blocksFree);

    int32_t getCount() const { return _count; }
    const char* getHeader() const { return _header.c_str(); }
    uint32_t getBlocksFree() const { return _blocksFree; }
    DirEntry* first() const { return _first; }
    DirEntry* next(const DirEntry* entry) const { return entry ? entry->_next : nullptr; }

private:
    int32_t _count = 0;
    std::string _header;
    uint32_t _blocksFree = 0;
    DirEntry* _first = nullptr;
    DirEntry* _last = nullptr;
};
