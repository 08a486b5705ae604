#include "fs/dir_list.h"

DirList::~DirList() {
    DirEntry* e = _first;
    while (e) {
        DirEntry* next = e->_next;
        delete e;
        e = next;
    }
}

DirEntry* DirList::add(const char* name, uint32_t blocks, const char* type) {
    DirEntry* e = new DirEntry(name, static_cast<uint16_t>(blocks & 0xFFFF), type, _count);
    if (_last) _last->_next = e;
    else _first = e;
    _last = e;
    ++_count;
    return e;
}

void DirList::setHeader(const char* text, uint32_t blocksFree) {
    _header = text;
    _blocksFree = blocksFree;
}
