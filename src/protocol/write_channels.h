#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/file_writer.h"

class Drive;
class UserInterface;

// Everything the C64 writes: the files it has open for writing, one per secondary address,
// and the commands that change a directory. Each sets the drive's status as a 1541 would,
// logs what it changed with the host path, tells the user when it was refused, and has the
// drive read the changed directory again, so that the window and the next listing show it.
class WriteChannels {
public:
    static constexpr int kChannels = 15;  // secondary addresses 0 to 14

    WriteChannels(Drive& drive, UserInterface& ui) : _drive(drive), _ui(ui) {}
    WriteChannels(const WriteChannels&) = delete;
    WriteChannels& operator=(const WriteChannels&) = delete;
    // A file still open is abandoned: nothing of it is written.
    ~WriteChannels() = default;

    // OPEN on sa of a file to write (type 'P', 'S' or 'U'). A file already open on sa is
    // abandoned first. When the file cannot be written the channel stays closed and the
    // status says why; the data the C64 sends anyway is received and dropped.
    void open(int sa, const std::string& name, char type, WriteMode mode);
    // Open, or failed and waiting for its CLOSE.
    bool isOpen(int sa) const { return sa >= 0 && sa < kChannels && (_open[sa].writer || !_open[sa].lost.empty()); }
    // Data for the file on sa.
    void put(int sa, uint8_t byte);
    // The file on sa is dropped without a word: the C64 opens the channel anew.
    void abandon(int sa, const char* why);
    // Some of the data for sa did not arrive (`cause` says how, in the user's words: "the PC
    // missed byte 105 of the C64's data"). A stock C64 does not look at its status while it
    // sends, so the drive is the only one that knows: nothing of the file is written, the
    // status is 25, WRITE ERROR until the C64 reads it, and the rest of the data and the
    // CLOSE only repeat that.
    void lose(int sa, const std::string& cause);
    // The same for every file open for writing: the drive missed a command, which may have
    // been the data for one of them, or its CLOSE.
    void loseAll(const std::string& cause);
    // Bytes that reached the file on sa so far; the next one is number bytes() + 1.
    size_t bytes(int sa) const { return isOpen(sa) ? _open[sa].bytes : 0; }
    // CLOSE of sa: the file is put in place whole, or not at all.
    void close(int sa);
    // CLOSE of the command channel, which on a 1541 closes every file of the drive.
    void closeAll();

    void scratch(const std::vector<std::string>& patterns);
    void rename(const std::string& from, const std::string& to);
    void makeDir(const std::string& name);
    void removeDir(const std::string& name);

private:
    struct Open {
        std::unique_ptr<FileWriter> writer;
        std::string name;
        WriteMode mode = WriteMode::kCreate;
        bool save = false;  // a SAVE (channel 1), else a file of PRINT#s
        size_t bytes = 0;
        bool full = false;  // the file took no more; the rest of the data is dropped
        std::string lost;   // why its data cannot be trusted: "" while every byte arrived
    };

    // Sets the status of an operation named verb on name; tells the user when it failed.
    void finish(const char* verb, const std::string& name, DriveStatus::Code status, uint8_t count = 0);

    Drive& _drive;
    UserInterface& _ui;
    Open _open[kChannels];
};
