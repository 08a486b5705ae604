#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

// One directory entry. Its name is exactly as its filesystem made it: PETSCII from inside an
// image, the real name from the host or an archive. Its C64 name is what the C64 lists and
// types: the same bytes for an image's entries, the PETSCII form of a host name, cut to 16
// characters and kept apart from the other names of its directory.
class DirEntry {
public:
    int32_t getIndex() const { return _index; }
    const char* getName() const { return _name.c_str(); }
    // Every byte of the name, a zero byte too (a disk's directory can hold one); getName()
    // ends at the first zero.
    const std::string& getNameBytes() const { return _name; }
    const char* getC64Name() const { return _c64Name.c_str(); }
    const char* getType() const { return _type.c_str(); }
    // The type as the C64 names it in ",P" and "=P": P, S, U, R, D (a directory or a drive),
    // 0 for none.
    char getTypeLetter() const;
    uint16_t getBlocks() const { return _blocks; }
    DirEntry* getNext() const { return _next; }
    // The name is the host's or an archive's (addHost), not PETSCII: a window shows it as
    // host text.
    bool isHostName() const { return _hostName; }

private:
    friend class DirList;
    DirEntry(std::string name, std::string c64Name, uint16_t blocks, const char* type, int32_t index)
        : _index(index), _name(std::move(name)), _c64Name(std::move(c64Name)), _type(type), _blocks(blocks) {}

    int32_t _index;
    std::string _name;
    std::string _c64Name;
    std::string _type;
    uint16_t _blocks;
    bool _hostName = false;
    DirEntry* _next = nullptr;
};

// The directory of one filesystem, in the order its entries were appended.
class DirList {
public:
    DirList() = default;
    DirList(const DirList&) = delete;
    DirList& operator=(const DirList&) = delete;
    ~DirList();

    // An entry whose name is PETSCII already (from inside an image); blocks keeps its low 16
    // bits.
    DirEntry* add(const char* name, uint32_t blocks, const char* type);
    // The name may hold any byte; getName() and getC64Name() end at a zero one.
    DirEntry* add(const std::string& name, uint32_t blocks, const char* type) { return append(name, name, blocks, type); }
    // An entry named by the host or an archive. Its C64 name is the PETSCII form, cut to 16;
    // one that another entry already has gets "#N" (the lowest N free) as its last characters
    // instead, so that every name the C64 lists loads the entry it lists. Which of two
    // colliding names keeps the plain form follows the order of adding.
    DirEntry* addHost(const std::string& name, uint32_t blocks, const char* type);
    // blocksFree is kept up to kMaxBlocksFree, the most a directory line can show.
    void setHeader(const char* text, uint32_t blocksFree);
    // The disk ID and DOS type that follow the title on a disk's header line ("ID 2A").
    void setHeaderId(const std::string& id) { _headerId = id; }

    static constexpr uint32_t kMaxBlocksFree = 0xffff;

    int32_t getCount() const { return _count; }
    const char* getHeader() const { return _header.c_str(); }
    // "" when the directory is no disk's.
    const std::string& getHeaderId() const { return _headerId; }
    uint32_t getBlocksFree() const { return _blocksFree; }
    DirEntry* first() const { return _first; }
    DirEntry* next(const DirEntry* entry) const { return entry ? entry->_next : nullptr; }

private:
    DirEntry* append(std::string name, std::string c64Name, uint32_t blocks, const char* type);

    int32_t _count = 0;
    std::string _header;
    std::string _headerId;
    std::unordered_set<std::string> _c64Names;
    uint32_t _blocksFree = 0;
    DirEntry* _first = nullptr;
    DirEntry* _last = nullptr;
};
