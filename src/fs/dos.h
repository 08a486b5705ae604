#pragma once

#include <cstdio>

#include "fs/file_system.h"

class DosHost;

// The root of everything: one entry per PC drive that exists.
class FileSystemDEV : public FileSystem {
public:
    // Surveys the drives, writing its progress to console; with no drive at all the
    // program ends with status 1.
    FileSystemDEV(DosHost& host, FILE* console);
    ~FileSystemDEV() override = default;
};

// One DOS directory: files as program files, subdirectories as entries to enter.
class FileSystemDOS : public FileSystem {
public:
    static FileSystem* check(File* file);
    explicit FileSystemDOS(File* file);
    ~FileSystemDOS() override = default;
};
