#pragma once

#include <cstdint>
#include <string>

// The drive's error channel: what the C64 reads on channel 15. It holds the outcome of the
// last command, LOAD, OPEN or change of directory as a 1541 reports it, one number with its
// text and a track and sector, and falls back to 00, OK once the C64 has read it whole.
//
// Whoever finishes an operation the C64 asked for sets its outcome:
//     drive.status().set(DriveStatus::kFileNotFound);
//     drive.status().set(DriveStatus::kFilesScratched, count);  // the count goes in the track field
// Setting replaces whatever was there; nothing is queued.
class DriveStatus {
public:
    enum Code : uint8_t {
        kOk = 0,
        kFilesScratched = 1,
        kReadError = 20,
        kWriteError = 25,
        kWriteProtectOn = 26,
        kSyntaxError = 30,     // the command could not be parsed
        kUnknownCommand = 31,  // a command the drive does not know
        kLineTooLong = 32,
        kBadName = 33,         // a pattern or name where none is allowed, or a bad one
        kNoName = 34,          // no name where one is needed
        kFileNotFound = 62,
        kIllegalTrackSector = 66,
        kFileExists = 63,
        kFileTypeMismatch = 64,
        kNoChannel = 70,
        kDirError = 71,        // the BAM disagrees with the directory or a file: not written
        kDiskFull = 72,
        kDosVersion = 73,      // after power-on and reset: the drive names itself
        kDriveNotReady = 74,
    };

    // A fresh drive reports its version, as after power-on.
    DriveStatus() { reset(); }

    void set(Code code, uint8_t track = 0, uint8_t sector = 0);
    // The power-on state: 73 with this drive's name and version.
    void reset();

    Code code() const { return _code; }
    uint8_t track() const { return _track; }
    uint8_t sector() const { return _sector; }
    // "NN,TEXT,TT,SS" and a carriage return, as the drive sends it ("00, OK,00,00").
    std::string line() const;
    // What a read of channel 15 gives: the line. Call read() once it has crossed the bus
    // whole; a read that broke off leaves the status for the next one.
    void read() { set(kOk); }

    // The 1541's text for a number; "" for one it has none for.
    static const char* text(Code code);

private:
    Code _code = kOk;
    uint8_t _track = 0;
    uint8_t _sector = 0;
};
