#pragma once

#include "fs/file_system.h"

// Archives whose directory comes from a listing of their members.
class FileSystemArchive : public FileSystem {
public:
    FileSystemArchive(File* file, const char* title) : FileSystem(file, title) {}
    ~FileSystemArchive() override = default;
    File* openFile(const char* dirPath, DirEntry* entry) override = 0;
    virtual void readListing(const char* listingName) = 0;
};

#define IECDRIVE_ARCHIVE_CLASS(Name)                                  \
    class Name : public FileSystemArchive {                           \
    public:                                                           \
        static FileSystem* check(File* file);                         \
        explicit Name(File* file);                                    \
        ~Name() override = default;                                   \
        File* openFile(const char* dirPath, DirEntry* entry) override; \
        void readListing(const char* listingName) override;           \
    };

IECDRIVE_ARCHIVE_CLASS(FileSystemARJ)
IECDRIVE_ARCHIVE_CLASS(FileSystemLHA)
IECDRIVE_ARCHIVE_CLASS(FileSystemTAR)
IECDRIVE_ARCHIVE_CLASS(FileSystemZIP)
