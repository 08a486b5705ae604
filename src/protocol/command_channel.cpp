#include "protocol/command_channel.h"

#include <cstdio>
#include <string>

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/byte_layer.h"
#include "protocol/deferred_work.h"

namespace {

// A command's bytes for the log: what is not printable as {XX} in hex.
std::string printable(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t v : bytes) {
        if (v >= 0x20 && v < 0x7f) {
            text += static_cast<char>(v);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "{%02X}", v);
        text += hex;
    }
    return text;
}

}  // namespace

void CommandChannel::listen(uint8_t byte) {
    if (_command.size() < static_cast<size_t>(kCommandSize - 1)) _command.push_back(byte);
}

void CommandChannel::endOfData(ByteOutcome end, size_t count) {
    std::vector<uint8_t> command;
    command.swap(_command);
    if (end.stopsTransfer()) return;
    logf("Protocol::handleLISTEN(): command channel -> '%s'\n", printable(command).c_str());
    bool overflowed = count > static_cast<size_t>(kCommandSize - 1);
    _context.deferred.defer([this, command, overflowed] { execute(command, overflowed); });
}

ByteOutcome CommandChannel::talk() {
    DriveStatus& status = _context.drive->status();
    if (_memoryAnswer.empty()) return sendStatus(_context.bus, status);
    // As a 1541 answers M-R: the bytes alone, no carriage return, the last with end-of-data.
    ByteOutcome sent = _context.bus.sendBytes(_memoryAnswer.data(), _memoryAnswer.size());
    if (sent.last()) _memoryAnswer.clear();
    return sent;
}

ByteOutcome CommandChannel::sendStatus(ByteLayer& bus, DriveStatus& status) {
    std::string line = status.line();
    logf("Protocol::sendStatus(): %.*s\n", static_cast<int>(line.size() - 1), line.c_str());
    ByteOutcome sent = bus.sendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    if (sent.last()) status.read();
    return sent;
}
