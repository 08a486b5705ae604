#pragma once

#include <cstdio>
#include <string>

// A FILE* whose text the test can read: stands in for the console.
class MemoryConsole {
public:
    MemoryConsole();
    ~MemoryConsole();
    MemoryConsole(const MemoryConsole&) = delete;
    MemoryConsole& operator=(const MemoryConsole&) = delete;

    FILE* file() { return _file; }
    std::string text();

private:
    char* _text = nullptr;
    size_t _size = 0;
    FILE* _file;
};
