#pragma once

#include "fs/file_system.h"

// A D64 image of a 35-track 1541 disk, recognised by its size alone. Only closed PRG files
// can be opened; each opening reads the image's directory again.
class FileSystemD64 : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemD64(File* file);
    ~FileSystemD64() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override;
};
