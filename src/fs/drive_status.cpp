#include "fs/drive_status.h"

#include <cstdio>

void DriveStatus::set(Code code, uint8_t track, uint8_t sector) {
    _code = code;
    _track = track;
    _sector = sector;
}

void DriveStatus::reset() { set(kDosVersion); }

const char* DriveStatus::text(Code code) {
    switch (code) {
    case kOk: return "OK";
    case kFilesScratched: return "FILES SCRATCHED";
    case kReadError: return "READ ERROR";
    case kWriteError: return "WRITE ERROR";
    case kWriteProtectOn: return "WRITE PROTECT ON";
    case kSyntaxError:
    case kUnknownCommand:
    case kLineTooLong:
    case kBadName:
    case kNoName: return "SYNTAX ERROR";
    case kFileNotFound: return "FILE NOT FOUND";
    case kFileExists: return "FILE EXISTS";
    case kFileTypeMismatch: return "FILE TYPE MISMATCH";
    case kIllegalTrackSector: return "ILLEGAL TRACK OR SECTOR";
    case kNoChannel: return "NO CHANNEL";
    case kDirError: return "DIR ERROR";
    case kDiskFull: return "DISK FULL";
    case kDosVersion: return "IECDRIVE V" IECDRIVE_VERSION;
    case kDriveNotReady: return "DRIVE NOT READY";
    }
    return "";
}

std::string DriveStatus::line() const {
    // A 1541 puts a blank before the text of the messages that are no errors (below 20).
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u,%s%s,%02u,%02u\r", static_cast<unsigned>(_code), _code < 20 ? " " : "",
                  text(_code),
                  static_cast<unsigned>(_track), static_cast<unsigned>(_sector));
    return buffer;
}
