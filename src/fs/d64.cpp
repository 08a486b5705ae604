#include "fs/d64.h"

#include "misc/log.h"

// Not built yet: refuses every file.
FileSystem* FileSystemD64::check(File*) {
    logWrite("FileSystemD64::check(): failed!\n");
    return nullptr;
}

FileSystemD64::FileSystemD64(File* file) : FileSystem(file, "Disk Image (D64)") {}

File* FileSystemD64::openFile(const char*, DirEntry*) { return nullptr; }
