#pragma once

#include <cstdio>
#include <string>

// A FILE* whose output lands in memory, for the console lines of the drive survey.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    FILE* stream() { return _f; }
    std::string text();

private:
    FILE* _f;
    char* _buffer = nullptr;
    size_t _size = 0;
};

// A file of size bytes that takes no room on disk.
void makeSparseFile(const std::string& path, long long size);
void makeFifo(const std::string& path);
void makeSymlink(const std::string& target, const std::string& path);
