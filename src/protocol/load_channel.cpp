#include "protocol/load_channel.h"

#include "fs/drive.h"
#include "fs/file.h"
#include "misc/log.h"
#include "protocol/file_name.h"
#include "protocol/file_transfer.h"
#include "protocol/listing_channel.h"
#include "protocol/open_for_reading.h"
#include "protocol/user_interface.h"

LoadChannel::LoadChannel(ChannelContext& context) : _context(context) {}

LoadChannel::~LoadChannel() = default;

void LoadChannel::dropFile() { _file.reset(); }

void LoadChannel::takeName(const std::string& name, bool whole, bool heardNul) {
    _name = name;
    if (!whole) return;
    _nameLost = false;
    _nameNul = heardNul;
}

std::unique_ptr<File> LoadChannel::programFor(const FileName& request) {
    return util_openForReading(*_context.drive, request, true);
}

ByteOutcome LoadChannel::serve(const char* name) {
    Drive& drive = *_context.drive;
    if (_nameLost) {
        logWrite("Protocol::handleTALK(): the last OPEN did not arrive whole: nothing sent\n");
        return ByteOutcome::none();
    }
    if (_nameNul) {
        logWrite("Protocol::handleTALK(): the name holds a 00h byte: nothing sent\n");
        drive.status().set(DriveStatus::kBadName);
        return ByteOutcome::none();
    }
    if (FastBoot::fastName(name)) return util_sendBootStub(_context, _fast, name, _file);
    _fast = FastBoot();
    FileName request = util_parseFileName(name);
    if (request.directory && request.error == DriveStatus::kOk) {
        if (drive.ready()) {
            drive.status().set(DriveStatus::kOk);
            return ListingChannel::sendWhole(_context.bus, drive.getDirList(), request.pattern, request.type);
        }
        drive.status().set(DriveStatus::kDriveNotReady);
    } else if ((_file = programFor(request))) {
        return sendProgram(name);
    }
    logWrite("Protocol::handleTALK(): file not found!\n");
    _context.ui.notify(std::string("?FILE NOT FOUND: ") + name);
    return ByteOutcome::none();
}

ByteOutcome LoadChannel::sendProgram(const char* name) {
    _context.ui.transferBegins(name, _file->getSize() > 0 ? static_cast<uint64_t>(_file->getSize()) : 0);
    ByteOutcome end = util_sendFile(_context, _file.get(), name);
    _context.ui.transferEnds(end.last());
    return end;
}
