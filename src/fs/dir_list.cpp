#include "fs/dir_list.h"

#include "fs/petscii_name.h"

char DirEntry::getTypeLetter() const {
    static const struct {
        const char* word;
        char letter;
    } kTypes[] = {{"PRG", 'P'}, {"SEQ", 'S'}, {"USR", 'U'}, {"REL", 'R'}, {"DIR", 'D'}, {"DEV", 'D'}};
    for (const auto& t : kTypes)
        if (_type.find(t.word) != std::string::npos) return t.letter;
    return 0;
}

DirList::~DirList() {
    DirEntry* e = _first;
    while (e) {
        DirEntry* next = e->_next;
        delete e;
        e = next;
    }
}

DirEntry* DirList::add(const char* name, uint32_t blocks, const char* type) { return append(name, name, blocks, type); }

DirEntry* DirList::addHost(const std::string& name, uint32_t blocks, const char* type) {
    const std::string full = util_hostToPetscii(name);
    std::string c64 = full.substr(0, kC64NameLength);
    for (unsigned n = 1; _c64Names.count(c64); ++n) {
        std::string suffix = "#" + std::to_string(n);
        c64 = full.substr(0, kC64NameLength - suffix.size()) + suffix;
    }
    DirEntry* e = append(name, std::move(c64), blocks, type);
    e->_hostName = true;
    return e;
}

DirEntry* DirList::append(std::string name, std::string c64Name, uint32_t blocks, const char* type) {
    _c64Names.insert(c64Name);
    DirEntry* e = new DirEntry(std::move(name), std::move(c64Name), static_cast<uint16_t>(blocks & 0xFFFF), type, _count);
    if (_last) _last->_next = e;
    else _first = e;
    _last = e;
    ++_count;
    return e;
}

void DirList::setHeader(const char* text, uint32_t blocksFree) {
    _header = text;
    _blocksFree = blocksFree > kMaxBlocksFree ? kMaxBlocksFree : blocksFree;
}
