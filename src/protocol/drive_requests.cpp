// What the C64 reads beyond the bus handshakes: the names of LOAD and OPEN as a 1541 takes
// them, and the read channels 2 to 14.

#include "fs/drive.h"
#include "fs/file.h"
#include "misc/log.h"
#include "platform/keyboard.h"
#include "protocol/file_name.h"
#include "protocol/protocol.h"

namespace {

// A file of the drive's own data types, which a LOAD takes only when its name says the type.
bool dataFile(const DirEntry* entry) {
    char letter = entry->getTypeLetter();
    return letter == 'S' || letter == 'U' || letter == 'R';
}

}  // namespace

std::unique_ptr<File> Protocol::openForReading(Drive& drive, const FileName& name, bool load) {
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

void Protocol::openReadChannel(Drive& drive, int sa, const std::string& text) {
    ReadChannel& channel = _channels[sa];
    channel = ReadChannel();  // OPEN on a channel in use closes what it held
    channel.name = text;
    FileName name = util_parseFileName(text);
    if (name.error == DriveStatus::kOk && !name.writes()) {
        int open = 0;
        for (const ReadChannel& c : _channels) open += c.open() ? 1 : 0;
        if (open >= kMaxReadChannels) {
            drive.status().set(DriveStatus::kNoChannel);
            return;
        }
    }
    if (name.directory && name.error == DriveStatus::kOk) {
        if (!drive.ready()) {
            drive.status().set(DriveStatus::kDriveNotReady);
            return;
        }
        channel.bytes = listingProgram(drive.getDirList(), name.pattern, name.type);
        channel.listing = true;
        drive.status().set(DriveStatus::kOk);
        return;
    }
    channel.file = openForReading(drive, name, false);
}

void Protocol::closeReadChannels() {
    for (ReadChannel& c : _channels) c = ReadChannel();
}

void Protocol::closeReadChannel(int sa) {
    // Closing the command channel closes every channel, as on a 1541.
    if (sa == kCommandChannel) closeReadChannels();
    else if (sa >= kFirstReadChannel && sa < kCommandChannel) _channels[sa] = ReadChannel();
}

ByteOutcome Protocol::sendReadChannel(ReadChannel& channel) {
    size_t size = channel.listing ? channel.bytes.size()
                  : channel.buffer ? channel.end
                  : channel.file   ? static_cast<size_t>(channel.file->getSize())
                                   : 0;
    if (channel.file && !channel.file->seek(static_cast<long>(channel.position))) return ByteOutcome::none();
    ByteOutcome sent = ByteOutcome::none();
    // Only what the C64 took moves the position, so that the next TALK goes on from there.
    while (channel.position < size) {
        int b = channel.file ? channel.file->getc() : channel.bytes[channel.position];
        if (b < 0) break;
        sent = sendByte(static_cast<uint8_t>(b), channel.position + 1 == size);
        if (!sent.delivered()) break;
        ++channel.position;
        // A program that is to end breaks off between two bytes, as in a LOAD.
        if (sent.last() || _platform.keyboard.escDown()) break;
    }
    reportCutShort(channel.name.c_str(), channel.position, size);
    return sent;
}
