#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/dir_list.h"
#include "fs/drive_status.h"
#include "fs/file.h"
#include "fs/file_writer.h"

class DosHost;

// Everything the drive can show as a Commodore directory. A filesystem is built once over
// one File (which it owns), reads its whole directory in its constructor, and opens its
// entries as new Files owned by the caller.
class FileSystem {
public:
    FileSystem(std::unique_ptr<File> file, const char* title, const DosHost* host = nullptr);
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem();

    virtual DirEntry* setEntered(DirEntry* entry);
    // The base opens the DOS file dirPath + name for reading; it always gives a File,
    // which may have no stream.
    virtual std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry);
    // The directory inside this filesystem that entry names (a 1581 partition), built
    // without probing; null for every other entry, which probing then decides on.
    virtual std::unique_ptr<FileSystem> openDirectory(DirEntry*) { return nullptr; }
    // True when the last openFile gave no File because a sector of the entry could not be
    // read (a disk image's error bytes say so), with that sector's track and number.
    virtual bool lastReadError(uint8_t&, uint8_t&) const { return false; }
    // The blocks of a disk image, as block commands read them: the track of the header
    // sector of the directory shown (0: a directory without blocks), and one 256-byte
    // sector into buf, giving kOk, kIllegalTrackSector or kReadError.
    virtual int headerTrack() const { return 0; }
    virtual DriveStatus::Code readBlock(int, int, uint8_t*) const { return DriveStatus::kIllegalTrackSector; }
    virtual DirList* getDirList() { return &_list; }
    virtual const char* getEnteredName() { return _entered ? _entered->getName() : nullptr; }
    virtual File* getFile() { return _file.get(); }
    virtual const char* getTitle() { return _title.c_str(); }
    // The entry's name as the host or the archive has it, which a window shows beside the
    // C64 name; "" for an entry that has no other name (inside a C64 image).
    virtual std::string getHostName(const DirEntry* entry) const { return entry->isHostName() ? entry->getName() : ""; }

    const DosHost* getHost() const { return _host; }

    // Writing, on behalf of the C64. Names are the C64's (PETSCII, as listed); a filesystem
    // that cannot be written refuses everything with 26, WRITE PROTECT ON, and changes
    // nothing. Each operation gives the status that explains its outcome.
    virtual bool isWritable() const { return false; }
    // A new file of type ('P', 'S', 'U'), put in place when its writer is closed; null with
    // status set when it cannot be.
    virtual std::unique_ptr<FileWriter> createFile(const std::string& name, char type, WriteMode mode,
                                                   DriveStatus::Code& status);
    // Removes the files (never directories, links or locked files) that any pattern
    // matches; count tells how many. A file that cannot be removed gives the status of
    // its failure (26 on a read-only file system) after the others are removed.
    virtual DriveStatus::Code scratch(const std::vector<std::string>& patterns, int& count);
    virtual DriveStatus::Code rename(const std::string& from, const std::string& to);
    virtual DriveStatus::Code makeDir(const std::string& name);
    // Removes an empty directory.
    virtual DriveStatus::Code removeDir(const std::string& name);

protected:
    std::string _title;
    std::unique_ptr<File> _file;
    DirList _list;
    DirEntry* _entered = nullptr;
    const DosHost* _host;
};

// The check function every concrete class offers to probing: the filesystem over file, which
// it then owns, or null with file left to the caller.
using FileSystemCheck = std::unique_ptr<FileSystem> (*)(std::unique_ptr<File>& file);

// Logs a check's verdict on file for the class named className; gives ok.
bool util_logCheck(const char* className, File* file, bool ok);

// A check's ending: logs the verdict, and when ok gives the filesystem Kind over file.
template <class Kind>
std::unique_ptr<FileSystem> util_acceptIf(const char* className, std::unique_ptr<File>& file, bool ok) {
    if (!util_logCheck(className, file.get(), ok)) return nullptr;
    return std::make_unique<Kind>(std::move(file));
}
