#include "memory_console.h"

#include <cstdlib>
#include <stdexcept>

MemoryConsole::MemoryConsole() : _file(open_memstream(&_text, &_size)) {
    if (!_file) throw std::runtime_error("open_memstream failed");
}

MemoryConsole::~MemoryConsole() {
    std::fclose(_file);
    std::free(_text);
}

std::string MemoryConsole::text() {
    std::fflush(_file);
    return std::string(_text, _size);
}
