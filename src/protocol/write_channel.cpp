#include "protocol/write_channel.h"

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/user_interface.h"
#include "protocol/write_outcome.h"

std::unique_ptr<WriteChannel> WriteChannel::open(ChannelContext& context, int sa, const std::string& name, char type,
                                                 WriteMode mode) {
    Drive& drive = *context.drive;
    DriveStatus::Code status = DriveStatus::kOk;
    std::unique_ptr<FileWriter> writer = drive.getCurrent()->createFile(name, type, mode, status);
    if (!writer) {
        logf("WriteChannel::open(): '%s' on channel %d refused, %02d\n", name.c_str(), sa, static_cast<int>(status));
        util_reportWrite(drive, context.ui, "SAVE", name, status);
        return nullptr;
    }
    logf("WriteChannel::open(): '%s' on channel %d -> %s\n", name.c_str(), sa, writer->describe().c_str());
    drive.status().set(DriveStatus::kOk);
    return std::make_unique<WriteChannel>(context, sa, std::move(writer), name, mode);
}

WriteChannel::WriteChannel(ChannelContext& context, int sa, std::unique_ptr<FileWriter> writer,
                           const std::string& name, WriteMode mode)
    : _context(context), _sa(sa), _writer(std::move(writer)), _name(name), _mode(mode), _save(sa == 1) {}

void WriteChannel::listen(uint8_t byte) {
    if (!_writer || _full) return;
    if (_writer->write(&byte, 1)) ++_bytes;
    else _full = true;
}

void WriteChannel::endOfData(ByteOutcome end, size_t count) {
    switch (end.kind()) {
    case ByteOutcome::Kind::kMissed:
        lose("the PC missed byte " + std::to_string(_bytes + 1) + " of the C64's data");
        break;
    case ByteOutcome::Kind::kLastAfterGap:
        lose("the PC may have missed a byte before byte " + std::to_string(_bytes) + " of the C64's data");
        break;
    case ByteOutcome::Kind::kTimedOut:
        lose("the C64 stopped sending after " + std::to_string(_bytes) + " bytes");
        break;
    case ByteOutcome::Kind::kAtn:
        if (count > 0) lose("the C64's data broke off after " + std::to_string(_bytes) + " bytes");
        break;
    default:
        logf("Protocol::handleLISTEN(): secondary address %d -> %zu bytes to the file\n", _sa, count);
        break;
    }
}

void WriteChannel::abandon(const char* why) {
    if (_writer)
        logf("WriteChannel::abandon(): '%s' on channel %d dropped after %zu bytes (%s); nothing written to %s\n",
             _name.c_str(), _sa, _bytes, why, _writer->describe().c_str());
    _writer.reset();
}

void WriteChannel::lose(const std::string& cause) {
    if (!_lost.empty()) return;
    logf("WriteChannel::lose(): '%s' on channel %d: %s; nothing written to %s\n", _name.c_str(), _sa, cause.c_str(),
         _writer->describe().c_str());
    _writer.reset();  // which leaves the old file as it was
    _lost = cause;
    _context.drive->status().set(DriveStatus::kWriteError);
    std::string text = std::string(_save ? "SAVE" : "WRITE") + " of " + _name + " failed: " + _lost +
                       "; nothing was written";
    if (_mode != WriteMode::kCreate) text += ", the old file is kept";
    _context.ui.notify(text + (_save ? " — save again" : " — write it again"));
}

void WriteChannel::close() {
    if (!_lost.empty()) {
        // Said again, in case the C64 read the status in between.
        logf("WriteChannel::close(): '%s' not written: %s\n", _name.c_str(), _lost.c_str());
        _context.drive->status().set(DriveStatus::kWriteError);
        return;
    }
    if (!_writer) return;
    std::unique_ptr<FileWriter> writer = std::move(_writer);
    DriveStatus::Code status = writer->close();
    if (status == DriveStatus::kOk)
        logf("WriteChannel::close(): saved %s (%zu bytes)\n", writer->describe().c_str(), _bytes);
    else
        logf("WriteChannel::close(): %s not written, %02d\n", writer->describe().c_str(), static_cast<int>(status));
    util_reportWrite(*_context.drive, _context.ui, "SAVE", _name, status);
}
