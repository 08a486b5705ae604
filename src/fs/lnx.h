#pragma once

#include "fs/file_system.h"

class FileSystemLNX : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemLNX(File* file);
    ~FileSystemLNX() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override;
};
