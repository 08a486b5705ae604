#include "fs/lnx.h"

#include "misc/log.h"

// Not built yet: refuses every file.
FileSystem* FileSystemLNX::check(File*) {
    logWrite("FileSystemLNX::check(): failed!\n");
    return nullptr;
}

FileSystemLNX::FileSystemLNX(File* file) : FileSystem(file, "LYNX Archive") {}

File* FileSystemLNX::openFile(const char*, DirEntry*) { return nullptr; }
