// Channel 15: the commands the C64 sends and what it reads back, and the block buffers
// ("#") that the block commands fill.

#include <cstdio>
#include <variant>

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/drive_command.h"
#include "protocol/protocol.h"
#include "protocol/user_interface.h"

class Protocol::CommandRunner {
public:
    explicit CommandRunner(Protocol& p) : _p(p), _status(p._drive->status()) {}

    void operator()(const cmd::Empty&) {}
    void operator()(const cmd::Refused& c) { _status.set(c.error); }
    void operator()(const cmd::Unknown&) { _status.set(DriveStatus::kUnknownCommand); }
    void operator()(const cmd::Accepted&) { _status.set(DriveStatus::kOk); }
    void operator()(const cmd::ChangeDirectory& c) {
        _status.set(_p._drive->changeDirectory(c.steps, c.fromRoot));
        if (_status.code() == DriveStatus::kOk)
            logf("Protocol::executeCommand(): now in '%s'\n", _p._drive->getPath().c_str());
    }
    void operator()(const cmd::Initialize&) { _status.set(_p._drive->reread()); }
    void operator()(const cmd::Reset&) {
        _p.closeReadChannels();
        _p._memory.reset();
        _status.reset();
    }
    void operator()(const cmd::Scratch& c) { _p._writes.scratch(c.patterns); }
    void operator()(const cmd::Rename& c) { _p._writes.rename(c.from, c.to); }
    void operator()(const cmd::MakeDirectory& c) { _p._writes.makeDir(c.name); }
    void operator()(const cmd::RemoveDirectory& c) { _p._writes.removeDir(c.name); }

    void operator()(const cmd::MemoryWrite& c) {
        for (size_t i = 0; i < c.bytes.size(); ++i) _p._memory.write(static_cast<uint16_t>(c.address + i), c.bytes[i]);
        _status.set(DriveStatus::kOk);
    }
    void operator()(const cmd::MemoryRead& c) {
        loadBam();
        _p._memoryAnswer = _p._memory.read(c.address, c.count);
        _status.set(DriveStatus::kOk);
    }
    void operator()(const cmd::MemoryExecute& c) {
        uint16_t first = 0, last = 0;
        const bool code = _p._memory.written(first, last);
        const uint32_t hash = code ? _p._memory.hash(first, last) : 0;
        if (const LoaderTable::Entry* known = _p._loaders.find(c.address, hash)) {
            logf("Protocol::executeCommand(): M-E %04Xh starts %s\n", c.address, known->name);
            _status.set(DriveStatus::kOk);
            return;
        }
        char what[128];
        if (code)
            std::snprintf(what, sizeof what, "M-E %04Xh, %d bytes of code at %04Xh-%04Xh, hash %08X", c.address,
                          last - first + 1, first, last, hash);
        else
            std::snprintf(what, sizeof what, "M-E %04Xh, no code written", c.address);
        logf("Protocol::executeCommand(): unknown drive code: %s\n", what);
        _p._app->notify(std::string("The C64 started drive code that this drive does not know (") + what +
                        "): the program uses its own loader — switch the cartridge's fast loader off");
        _status.set(DriveStatus::kUnknownCommand);
    }

    void operator()(const cmd::BlockRead& c) {
        ReadChannel* channel = buffer(c.channel);
        if (!channel) return;
        uint8_t block[256];
        const DriveStatus::Code code = _p._drive->getCurrent()->readBlock(c.track, c.sector, block);
        if (code != DriveStatus::kOk) {
            _status.set(code, static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.sector));
            return;
        }
        channel->bytes.assign(block, block + sizeof block);
        // B-R hands out the bytes its first byte counts, after it; U1 the whole block.
        channel->position = c.user ? 0 : 1;
        channel->end = c.user ? 256 : static_cast<size_t>(block[0]) + 1;
        if (channel->end < 2) channel->end = 256;
        _status.set(DriveStatus::kOk);
    }
    void operator()(const cmd::BlockWrite& c) {
        if (!buffer(c.channel)) return;
        // Blocks written past the DOS would bypass the checks every other write makes.
        _status.set(DriveStatus::kWriteProtectOn, static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.sector));
    }
    void operator()(const cmd::BlockPointer& c) {
        ReadChannel* channel = buffer(c.channel);
        if (!channel) return;
        channel->position = static_cast<size_t>(c.position);
        channel->end = 256;
        _status.set(DriveStatus::kOk);
    }

private:
    // The buffer channel that a block command names; null, with 70, NO CHANNEL, when it is none.
    ReadChannel* buffer(int sa) {
        if (sa >= kFirstReadChannel && sa < kCommandChannel && _p._channels[sa].buffer) return &_p._channels[sa];
        _status.set(DriveStatus::kNoChannel);
        return nullptr;
    }
    // A 1541 keeps the BAM of the disk it read last at 0700h: there the C64 reads the BAM
    // sector (18, 0) of the D64 or D71 shown, unless it wrote that page itself. (A 1581 keeps
    // its BAM elsewhere.)
    void loadBam() {
        FileSystem* fs = _p._drive->getCurrent();
        uint8_t block[256];
        uint16_t first = 0, last = 0;
        if (_p._memory.written(first, last) && last >= kBamPage) return;
        if (fs->headerTrack() != kBamTrack || fs->readBlock(kBamTrack, 0, block) != DriveStatus::kOk) return;
        _p._memory.load(kBamPage, block, sizeof block);
    }
    static constexpr uint16_t kBamPage = 0x0700;
    static constexpr int kBamTrack = 18;

    Protocol& _p;
    DriveStatus& _status;
};

void Protocol::executeCommand(const std::vector<uint8_t>& bytes, bool overflowed) {
    DriveCommand command = util_parseDriveCommand(bytes, overflowed);
    // Only a read of channel 15 right after an M-R gives its bytes.
    _memoryAnswer.clear();
    std::visit(CommandRunner(*this), command);
}

ByteOutcome Protocol::sendCommandChannel(DriveStatus& status) {
    if (_memoryAnswer.empty()) return sendStatus(status);
    // As a 1541 answers M-R: the bytes alone, no carriage return, the last with end-of-data.
    ByteOutcome sent = sendBytes(_memoryAnswer.data(), _memoryAnswer.size());
    if (sent.last()) _memoryAnswer.clear();
    return sent;
}

void Protocol::openBufferChannel(int sa, const std::string& name) {
    _writes.abandon(sa, "opened as a block buffer");
    int open = 0;
    for (const ReadChannel& c : _channels) open += c.open() ? 1 : 0;
    if (open >= kMaxReadChannels) {
        _drive->status().set(DriveStatus::kNoChannel);
        return;
    }
    ReadChannel& channel = _channels[sa];
    channel.name = name;
    channel.buffer = true;
    channel.bytes.assign(256, 0);
    channel.end = 256;
    _drive->status().set(DriveStatus::kOk);
}
