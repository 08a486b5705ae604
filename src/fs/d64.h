#pragma once

#include "fs/file_system.h"

class FileSystemD64 : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemD64(File* file);
    ~FileSystemD64() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override;
};
