#pragma once

#include <cstdio>
#include <string>
#include <unordered_map>

#include "fs/file_system.h"
#include "fs/host_dir.h"

class DosHost;

// The root of everything: one entry per PC drive that exists.
class FileSystemDEV : public FileSystem {
public:
    // Surveys the drives, writing its progress to console; with no drive at all the list
    // stays empty, which ends the start-up.
    FileSystemDEV(DosHost& host, FILE* console);
    ~FileSystemDEV() override = default;
};

// One DOS directory: files as program files, subdirectories as entries to enter. A PC64
// file (.P00 and its family) is listed under the C64 name and type its header gives, and
// opens as the C64 file behind the header. On a drive opened for writing the C64 may also
// create, replace, append to, scratch and rename its files and make and remove its
// subdirectories; every change goes through the directory's own descriptor (HostDir), and a
// file appears only whole (HostFileWriter).
class FileSystemDOS : public FileSystem {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemDOS(std::unique_ptr<File> file);
    ~FileSystemDOS() override = default;
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override;
    std::string getHostName(const DirEntry* entry) const override;

    bool isWritable() const override;
    std::unique_ptr<FileWriter> createFile(const std::string& name, char type, WriteMode mode,
                                           DriveStatus::Code& status) override;
    DriveStatus::Code scratch(const std::vector<std::string>& patterns, int& count) override;
    DriveStatus::Code rename(const std::string& from, const std::string& to) override;
    DriveStatus::Code makeDir(const std::string& name) override;
    DriveStatus::Code removeDir(const std::string& name) override;

private:
    // This directory opened for changes, or null with status set: 26 on a read-only drive
    // or outside its root, 74 when the directory has gone away.
    std::unique_ptr<HostDir> openForWriting(DriveStatus::Code& status) const;
    // This directory listed again as it is now.
    std::unique_ptr<FileSystemDOS> listedNow() const;

    // The entry of this listing that names c64Name, with its host name and whether it is a
    // PC64 file; null when there is none.
    const DirEntry* findListed(const std::string& c64Name, std::string& hostName, bool& pc64) const;

    // Whether another entry is listed by entry's name (HELLO beside hello, both listed HELLO).
    bool sharesName(const DirEntry* entry) const;

    std::unordered_map<const DirEntry*, std::string> _pc64;  // the host names of PC64 files
    std::unordered_map<const DirEntry*, std::string> _hostNames;  // the host name of every entry
};
