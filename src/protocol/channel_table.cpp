#include "protocol/channel_table.h"

#include "fs/drive.h"
#include "protocol/buffer_channel.h"
#include "protocol/command_channel.h"
#include "protocol/deferred_work.h"
#include "protocol/file_name.h"
#include "protocol/file_read_channel.h"
#include "protocol/listing_channel.h"
#include "protocol/load_channel.h"
#include "protocol/write_channel.h"
#include "protocol/write_outcome.h"

ChannelTable::ChannelTable(ChannelContext& context) : _context(context) {
    auto load = std::make_unique<LoadChannel>(context);
    auto command = std::make_unique<CommandChannel>(context, *this);
    _load = load.get();
    _command = command.get();
    _slots[0] = std::move(load);
    _slots[kCommandChannel] = std::move(command);
}

ChannelTable::~ChannelTable() = default;

Channel* ChannelTable::at(int sa) const { return sa >= 0 && sa < kChannels ? _slots[sa].get() : nullptr; }

BufferChannel* ChannelTable::buffer(int sa) const {
    return sa >= kFirstReadChannel && sa < kCommandChannel ? dynamic_cast<BufferChannel*>(_slots[sa].get()) : nullptr;
}

bool ChannelTable::full() const {
    int open = 0;
    for (int sa = 1; sa < kCommandChannel; ++sa) open += _slots[sa] ? 1 : 0;
    return open >= kMaxDataChannels;
}

void ChannelTable::drop(int sa, const char* why) {
    if (!_slots[sa]) return;
    _slots[sa]->abandon(why);
    _slots[sa].reset();
}

void ChannelTable::openNamed(int sa, const char* text, bool heardNul) {
    if (sa < 1 || sa >= kCommandChannel) return;
    ++_opens[sa];
    if (sa >= kFirstReadChannel && text[0] == '#' && !heardNul) {
        openBuffer(sa, text);
        return;
    }
    FileName f = util_parseFileName(text);
    bool save = sa == 1;  // a 1541 writes a program on channel 1 whatever the name says
    // A name cut at a 00h byte would name another file.
    if (heardNul) f.error = DriveStatus::kBadName;
    if (f.error != DriveStatus::kOk || (save && f.directory)) {
        drop(sa, "opened again");
        _context.drive->status().set(f.directory ? DriveStatus::kBadName : f.error);
        return;
    }
    if (!save && !f.writes()) {
        drop(sa, "opened for reading");
        std::string name = text;
        // Unless another OPEN or a CLOSE of sa comes first, which the C64 meant to win.
        _context.deferred.defer([this, sa, name, ticket = _opens[sa]] {
            if (_opens[sa] == ticket) openRead(sa, name);
        });
        return;
    }
    WriteMode mode = f.mode == 'A' ? WriteMode::kAppend : f.replace ? WriteMode::kReplace : WriteMode::kCreate;
    openWrite(sa, f.pattern, f.type ? f.type : save ? 'P' : 'S', mode);
}

void ChannelTable::openRead(int sa, const std::string& text) {
    Drive& drive = *_context.drive;
    FileName name = util_parseFileName(text);
    if (name.error == DriveStatus::kOk && !name.writes() && full()) {
        drive.status().set(DriveStatus::kNoChannel);
        return;
    }
    if (name.directory && name.error == DriveStatus::kOk) {
        if (!drive.ready()) {
            drive.status().set(DriveStatus::kDriveNotReady);
            return;
        }
        _slots[sa] = std::make_unique<ListingChannel>(_context, text, name);
        drive.status().set(DriveStatus::kOk);
        return;
    }
    _slots[sa] = FileReadChannel::open(_context, text, name);
}

void ChannelTable::openBuffer(int sa, const std::string& name) {
    drop(sa, "opened as a block buffer");
    if (full()) {
        _context.drive->status().set(DriveStatus::kNoChannel);
        return;
    }
    _slots[sa] = std::make_unique<BufferChannel>(_context, name);
    _context.drive->status().set(DriveStatus::kOk);
}

void ChannelTable::openWrite(int sa, const std::string& name, char type, WriteMode mode) {
    drop(sa, "opened again");
    if (full()) {
        util_reportWrite(*_context.drive, _context.ui, "SAVE", name, DriveStatus::kNoChannel);
        return;
    }
    _slots[sa] = WriteChannel::open(_context, sa, name, type, mode);
}

void ChannelTable::close(int sa) {
    if (sa == kCommandChannel) {
        for (int other = 0; other < kCommandChannel; ++other) close(other);
        return;
    }
    Channel* channel = at(sa);
    if (sa > 0) ++_opens[sa];
    if (!channel) return;
    channel->close();
    if (sa > 0) _slots[sa].reset();
}

void ChannelTable::loseAll(const std::string& cause) {
    for (const std::unique_ptr<Channel>& channel : _slots)
        if (channel) channel->lose(cause);
}

bool ChannelTable::writing() const {
    for (const std::unique_ptr<Channel>& channel : _slots)
        if (channel && channel->holdsWrites()) return true;
    return false;
}

void ChannelTable::loseWrites(const std::string& cause, int except) {
    for (int sa = 1; sa < kCommandChannel; ++sa)
        if (sa != except && _slots[sa] && _slots[sa]->holdsWrites()) _slots[sa]->lose(cause);
}

void ChannelTable::reset() {
    for (int sa = 1; sa < kCommandChannel; ++sa)
        if (_slots[sa] && !_slots[sa]->holdsWrites()) _slots[sa].reset();
}
