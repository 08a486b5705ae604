#pragma once

#include <string>
#include <vector>

#include "fs/archive_lib.h"
#include "fs/archive_member.h"
#include "fs/block_count.h"
#include "fs/arj_headers.h"
#include "fs/file_system.h"

// Archives whose directory is the list of their members, read once when the filesystem is
// built; opening a member unpacks it into a temporary file. Every member is a program file
// of size / 254 + 1 blocks (0 for an empty one); the list has no header and 0 blocks free.
class FileSystemArchive : public FileSystem {
public:
    FileSystemArchive(std::unique_ptr<File> file, const char* title) : FileSystem(std::move(file), title) {}
    ~FileSystemArchive() override = default;
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override = 0;
    virtual void readListing(const char* listingName) = 0;

    // Not rounded up as a disk counts: the archivers' own listings add one to the whole blocks.
    static uint32_t blocksOf(int64_t size) { return size > 0 ? static_cast<uint32_t>(size / kBlockDataBytes + 1) : 0; }
    // True when the file holds magic at offset; the file is left rewound in every case.
    static bool hasMagic(File* file, long offset, const char* magic);
    // The member's bytes, which the caller wrote into tempName, as a TempFile for reading;
    // null (and tempName removed) when they could not be written completely.
    static std::unique_ptr<File> memberFile(const std::string& tempName, bool written);

protected:
    void addMembers(const std::vector<ArchiveMember>& members, bool withSizes);
};

// Listed from the archive's own headers; a member is unpacked by Debian's arj tool. A
// member split over volumes is listed with the type "*PRG " and never served.
class FileSystemARJ : public FileSystemArchive {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemARJ(std::unique_ptr<File> file);
    ~FileSystemARJ() override = default;
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override;
    // Lists the archive file it is given (the archive's unpacked copy or its own path).
    void readListing(const char* archiveName) override;

private:
    std::vector<ArjMember> _members;  // one for each entry, in the same order
};

// LHA, tar and ZIP are read in-process; readListing lists the archive file it is given
// (the archive's unpacked copy or its own path), as the tools' listings would show it.
class FileSystemLibArchive : public FileSystemArchive {
public:
    // kind names the class in log lines.
    FileSystemLibArchive(std::unique_ptr<File> file, const char* kind, const char* title, ArchiveFormat format,
                         bool withSizes);
    ~FileSystemLibArchive() override = default;
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override;
    void readListing(const char* archiveName) override;

private:
    const char* _kind;
    ArchiveFormat _format;
    bool _withSizes;
};

class FileSystemLHA : public FileSystemLibArchive {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemLHA(std::unique_ptr<File> file);
};

// Names carry their directory part, directories a trailing "/"; every entry has 0 blocks.
class FileSystemTAR : public FileSystemLibArchive {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemTAR(std::unique_ptr<File> file);
};

class FileSystemZIP : public FileSystemLibArchive {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemZIP(std::unique_ptr<File> file);
};
