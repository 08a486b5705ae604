#pragma once

#include "fs/file_system.h"

class FileSystemZIPC : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemZIPC(File* file);
    ~FileSystemZIPC() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override;
};
