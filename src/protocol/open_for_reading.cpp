#include "protocol/open_for_reading.h"

#include "fs/drive.h"
#include "fs/file.h"
#include "protocol/file_name.h"

namespace {

// A file of the drive's own data types, which a LOAD takes only when its name says the type.
bool dataFile(const DirEntry* entry) {
    char letter = entry->getTypeLetter();
    return letter == 'S' || letter == 'U' || letter == 'R';
}

// The entry a lookup found (null for none), opened, with the status that explains the outcome.
std::unique_ptr<File> openFound(Drive& drive, DirEntry* entry, bool typeMismatch) {
    DriveStatus& status = drive.status();
    // A REL file is listed, but its records need the drive's record commands, which this
    // drive does not have.
    if (entry && entry->getTypeLetter() == 'R') {
        status.set(DriveStatus::kFileTypeMismatch);
        return nullptr;
    }
    std::unique_ptr<File> file = entry ? drive.openEntry(entry) : nullptr;
    if (!file || !file->isOpen()) {
        if (!drive.ready()) status.set(DriveStatus::kDriveNotReady);
        else if (!entry) status.set(typeMismatch ? DriveStatus::kFileTypeMismatch : DriveStatus::kFileNotFound);
        else drive.setOpenFailure();  // a sector it could not read, or nothing to read
        return nullptr;
    }
    status.set(DriveStatus::kOk);
    return file;
}

}  // namespace

std::unique_ptr<File> util_openForReading(Drive& drive, const FileName& name, bool load) {
    DriveStatus& status = drive.status();
    if (name.error != DriveStatus::kOk) {
        status.set(name.error);
        return nullptr;
    }
    // A name for writing where the C64 reads (LOAD"NAME,W").
    if (name.writes()) {
        status.set(DriveStatus::kBadName);
        return nullptr;
    }
    bool typeMismatch = false;
    DirEntry* entry = drive.find(name.pattern.c_str(), name.type, &typeMismatch);
    // A LOAD without a type asks for a program, as a 1541's does: a SEQ, USR or REL file of
    // the name is a type mismatch, unless a program of the name comes after it.
    if (load && !name.type && entry && dataFile(entry)) entry = drive.find(name.pattern.c_str(), 'P', &typeMismatch);
    return openFound(drive, entry, typeMismatch);
}

std::unique_ptr<File> util_openEntryForLoad(Drive& drive, DirEntry* entry) {
    if (dataFile(entry)) {
        drive.status().set(DriveStatus::kFileTypeMismatch);
        return nullptr;
    }
    return openFound(drive, entry, false);
}
