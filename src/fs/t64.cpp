#include "fs/t64.h"

#include "misc/log.h"

// Not built yet: refuses every file.
FileSystem* FileSystemT64::check(File*) {
    logWrite("FileSystemT64::check(): failed!\n");
    return nullptr;
}

FileSystemT64::FileSystemT64(File* file) : FileSystem(file, "Tape Image (T64)") {}

File* FileSystemT64::openFile(const char*, DirEntry*) { return nullptr; }
