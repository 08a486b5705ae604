#pragma once

#include "fs/file_system.h"

class FileSystemT64 : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemT64(File* file);
    ~FileSystemT64() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override;
};
