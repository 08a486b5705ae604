#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fs/drive_status.h"
#include "fs/file_system.h"

class FileSystemFactory;

// The emulated drive: a device number, its error channel, and a stack of filesystems whose
// top is the current directory. The PC user changes directory by an entry's real name, the
// C64 by the names it sees; both move the same stack.
class Drive {
public:
    Drive(FileSystemFactory* factory, int device);
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;
    // Pops every level, so that temporary files behind them are removed.
    ~Drive();

    int getDevice() const { return _device; }
    // The error channel: the outcome of the last thing the C64 asked for.
    DriveStatus& status() { return _status; }
    DirList* getDirList() { return _stack.back()->getDirList(); }
    // The current directory's filesystem, which the C64's writes go to.
    FileSystem* getCurrent() { return _stack.back().get(); }
    const char* getTitle() { return _stack.back()->getTitle(); }
    int depth() const { return static_cast<int>(_stack.size()); }
    // Each level's entered name followed by "/"; "" at the root.
    std::string getPath();
    // The C64's lookup: the first entry whose C64 name the pattern matches (util_match), one
    // whose C64 name is the pattern itself before all others. With a type letter ('P', 'S',
    // 'U', 'R', 'D'; 0 for any) only entries of that type count, and typeMismatch tells
    // whether the name matched entries of other types. Null when none.
    DirEntry* find(const char* pattern, char type = 0, bool* typeMismatch = nullptr);
    // The entry opened for reading through the current filesystem; the File may have no
    // stream (a directory, a file that could not be read or unpacked).
    std::unique_ptr<File> openEntry(DirEntry* entry);
    // The first entry the pattern matches, opened; null when none matches.
    std::unique_ptr<File> open(const char* pattern);
    // The status for a LOAD whose open gave no file: 20 READ ERROR with the sector that
    // could not be read, when that was why, else 62 FILE NOT FOUND.
    void setOpenFailure();
    // The PC user's change of directory, by an entry's real name, "." or "..". -1 on
    // failure, else the index of the entry the cursor belongs on.
    int chdir(const char* name);

    // One step of the C64's change of directory: up one level, or into an entry's pattern.
    struct Step {
        bool up;
        std::string pattern;
    };
    // The C64's change of directory: from the drive list when fromRoot, then each step in
    // turn. All or nothing: when a step fails the drive is back where it started. Gives the
    // status that explains the outcome.
    DriveStatus::Code changeDirectory(const std::vector<Step>& steps, bool fromRoot);
    // A fresh snapshot of the current directory, which is entered again; on failure the
    // old one stays. Gives the status.
    DriveStatus::Code reread();
    // False when the current directory is a host directory that has gone away.
    bool ready();
    // When the current directory refuses the C64's writes: how the user gets past that, as
    // words that follow "... is read-only" ("; start the drive with --write C to allow it"),
    // or "" when there is nothing to tell.
    std::string readOnlyAdvice();
    // Counts the changes of the current directory, so that a window can tell when to show
    // another one; lastCursor() is the entry its cursor belongs on after the last change.
    uint32_t generation() const { return _generation; }
    int lastCursor() const { return _lastCursor; }

private:
    // Pushes the filesystem of entry, an entry of the current directory; false when the
    // entry cannot be entered.
    bool enter(DirEntry* entry);
    // Pops the current level; gives the index of the entry that was left, 0 at the root.
    int leave();
    void changed(int cursor);

    int _device;
    uint32_t _generation = 0;
    int _lastCursor = 0;
    DriveStatus _status;
    bool _unreadable = false;  // the last open met a sector it could not read, this one
    uint8_t _unreadableTrack = 0;
    uint8_t _unreadableSector = 0;
    FileSystemFactory* _factory;
    std::vector<std::unique_ptr<FileSystem>> _stack;
};
