#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/channel.h"
#include "protocol/drive_memory.h"
#include "protocol/loader_table.h"

class ByteLayer;
class ChannelTable;
class DriveStatus;

// Channel 15: the commands the C64 sends, carried out at the next TALK or idle turn, and
// what it reads back: the bytes of the last M-R, else the status.
class CommandChannel : public Channel {
public:
    static constexpr int kCommandSize = 256;

    CommandChannel(ChannelContext& context, ChannelTable& channels) : _context(context), _channels(channels) {}

    ByteOutcome talk() override;
    bool listens() const override { return true; }
    void listen(uint8_t byte) override;
    // A command that broke off is never carried out; the C64 learns of it only from the status.
    void endOfData(ByteOutcome end, size_t count) override;

    // The error channel's line, the carriage return with end-of-data; once it has crossed
    // the bus whole, the status is 00, OK.
    static ByteOutcome sendStatus(ByteLayer& bus, DriveStatus& status);

private:
    // Carries out each kind of command.
    class Runner;
    // A command received, with the status it leaves; overflowed when it did not fit the
    // command buffer.
    void execute(const std::vector<uint8_t>& bytes, bool overflowed);

    ChannelContext& _context;
    ChannelTable& _channels;
    std::vector<uint8_t> _command;
    DriveMemory _memory;
    LoaderTable _loaders = LoaderTable::known();
    // The bytes of the last M-R, which the next read of channel 15 gives instead of the status.
    std::vector<uint8_t> _memoryAnswer;
};
