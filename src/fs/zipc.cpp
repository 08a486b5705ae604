#include "fs/zipc.h"

#include "misc/log.h"

// Not built yet: refuses every file.
FileSystem* FileSystemZIPC::check(File*) {
    logWrite("FileSystemZIPC::check(): failed!\n");
    return nullptr;
}

FileSystemZIPC::FileSystemZIPC(File* file) : FileSystem(file, "ZipCode (DiskPacked)") {}

File* FileSystemZIPC::openFile(const char*, DirEntry*) { return nullptr; }
