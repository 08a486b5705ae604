// The commands of channel 15 carried out, the block commands on the buffer channels ("#").

#include <cstdio>
#include <variant>

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/buffer_channel.h"
#include "protocol/channel_table.h"
#include "protocol/command_channel.h"
#include "protocol/drive_command.h"
#include "protocol/user_interface.h"
#include "protocol/write_outcome.h"

class CommandChannel::Runner {
public:
    explicit Runner(CommandChannel& p) : _p(p), _drive(*p._context.drive), _status(_drive.status()) {}

    void operator()(const cmd::Empty&) {}
    void operator()(const cmd::Refused& c) { _status.set(c.error); }
    void operator()(const cmd::Unknown&) { _status.set(DriveStatus::kUnknownCommand); }
    void operator()(const cmd::Accepted&) { _status.set(DriveStatus::kOk); }
    void operator()(const cmd::ChangeDirectory& c) {
        _status.set(_drive.changeDirectory(c.steps, c.fromRoot));
        if (_status.code() == DriveStatus::kOk)
            logf("Protocol::executeCommand(): now in '%s'\n", _drive.getPath().c_str());
    }
    void operator()(const cmd::Initialize&) { _status.set(_drive.reread()); }
    void operator()(const cmd::Reset&) {
        _p._channels.reset();
        _p._memory.reset();
        _status.reset();
    }
    void operator()(const cmd::Scratch& c) {
        int count = 0;
        DriveStatus::Code status = _drive.getCurrent()->scratch(c.patterns, count);
        util_reportWrite(_drive, _p._context.ui, "SCRATCH", c.patterns.empty() ? "" : c.patterns.front(), status,
                         static_cast<uint8_t>(count > 255 ? 255 : count));
    }
    void operator()(const cmd::Rename& c) { written("RENAME", c.from, _drive.getCurrent()->rename(c.from, c.to)); }
    void operator()(const cmd::MakeDirectory& c) { written("MD", c.name, _drive.getCurrent()->makeDir(c.name)); }
    void operator()(const cmd::RemoveDirectory& c) { written("RD", c.name, _drive.getCurrent()->removeDir(c.name)); }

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
        _p._context.ui.notify(std::string("The C64 started drive code that this drive does not know (") + what +
                        "): the program uses its own loader — switch the cartridge's fast loader off");
        _status.set(DriveStatus::kUnknownCommand);
    }

    void operator()(const cmd::BlockRead& c) {
        BufferChannel* channel = buffer(c.channel);
        if (!channel) return;
        uint8_t block[BufferChannel::kBytes];
        const DriveStatus::Code code = _drive.getCurrent()->readBlock(c.track, c.sector, block);
        if (code != DriveStatus::kOk) {
            _status.set(code, static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.sector));
            return;
        }
        channel->fill(block, c.user);
        _status.set(DriveStatus::kOk);
    }
    void operator()(const cmd::BlockWrite& c) {
        if (!buffer(c.channel)) return;
        // Blocks written past the DOS would bypass the checks every other write makes.
        _status.set(DriveStatus::kWriteProtectOn, static_cast<uint8_t>(c.track), static_cast<uint8_t>(c.sector));
    }
    void operator()(const cmd::BlockPointer& c) {
        BufferChannel* channel = buffer(c.channel);
        if (!channel) return;
        channel->point(static_cast<size_t>(c.position));
        _status.set(DriveStatus::kOk);
    }

private:
    // The buffer channel that a block command names; null, with 70, NO CHANNEL, when it is none.
    BufferChannel* buffer(int sa) {
        BufferChannel* channel = _p._channels.buffer(sa);
        if (!channel) _status.set(DriveStatus::kNoChannel);
        return channel;
    }
    void written(const char* verb, const std::string& name, DriveStatus::Code status) {
        util_reportWrite(_drive, _p._context.ui, verb, name, status);
    }
    // A 1541 keeps the BAM of the disk it read last at 0700h: there the C64 reads the BAM
    // sector (18, 0) of the D64 or D71 shown, unless it wrote that page itself. (A 1581 keeps
    // its BAM elsewhere.)
    void loadBam() {
        FileSystem* fs = _drive.getCurrent();
        uint8_t block[256];
        uint16_t first = 0, last = 0;
        if (_p._memory.written(first, last) && last >= kBamPage) return;
        if (fs->headerTrack() != kBamTrack || fs->readBlock(kBamTrack, 0, block) != DriveStatus::kOk) return;
        _p._memory.load(kBamPage, block, sizeof block);
    }
    static constexpr uint16_t kBamPage = 0x0700;
    static constexpr int kBamTrack = 18;

    CommandChannel& _p;
    Drive& _drive;
    DriveStatus& _status;
};

void CommandChannel::execute(const std::vector<uint8_t>& bytes, bool overflowed) {
    DriveCommand command = util_parseDriveCommand(bytes, overflowed);
    // Only a read of channel 15 right after an M-R gives its bytes.
    _memoryAnswer.clear();
    std::visit(Runner(*this), command);
}
