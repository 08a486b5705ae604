#include "memory_console.h"

#include <cstdlib>

MemoryConsole::MemoryConsole() : _file(open_memstream(&_text, &_size)) {}

MemoryConsole::~MemoryConsole() {
    std::fclose(_file);
    std::free(_text);
}

std::string MemoryConsole::text() {
    std::fflush(_file);
    return std::string(_text, _size);
}
