#pragma once

#include <array>
#include <memory>
#include <string>

#include "fs/file_writer.h"
#include "protocol/channel.h"

class BufferChannel;
class CommandChannel;
class LoadChannel;

// The drive's channels by secondary address: 0 the LOAD, 1 to 14 what an OPEN put there
// (a file to read or write, a listing, a block buffer), 15 the command channel. Slots 0 and
// 15 are always there; one of 1 to 14 is empty until an OPEN fills it.
class ChannelTable {
public:
    static constexpr int kChannels = 16;
    static constexpr int kCommandChannel = 15;
    static constexpr int kFirstReadChannel = 2;
    // A 1541 has five buffers for the channels 1 to 14, and a file read or written, a
    // listing or a block buffer takes one each: a sixth OPEN of any mix gives 70, NO CHANNEL.
    static constexpr int kMaxDataChannels = 5;

    explicit ChannelTable(ChannelContext& context);
    ChannelTable(const ChannelTable&) = delete;
    ChannelTable& operator=(const ChannelTable&) = delete;
    ~ChannelTable();

    // What sa holds; null for an empty slot or an address past 15.
    Channel* at(int sa) const;
    LoadChannel& load() const { return *_load; }
    CommandChannel& command() const { return *_command; }
    // The block buffer OPEN put on sa; null when sa holds none.
    BufferChannel* buffer(int sa) const;

    // After the name of an OPEN on sa 1 to 14 (`heardNul`: it held a 00h byte): a SAVE
    // (sa 1) or a file opened with ",W" or ",A" is opened for writing, "#" is a block buffer,
    // anything else on 2 to 14 is opened for reading. What sa held is dropped first.
    void openNamed(int sa, const char* name, bool heardNul);
    // CLOSE of sa; of 15, every channel, as on a 1541.
    void close(int sa);
    // The drive missed a command: every channel may have lost data or its CLOSE.
    void loseAll(const std::string& cause);
    // A file is open for writing, not yet put in place.
    bool writing() const;
    // The drive may have missed the CLOSE of a file it writes: every one but that on
    // `except` (-1 for none) is lost.
    void loseWrites(const std::string& cause, int except);
    // A reset of the drive: every channel is gone but those with writes not yet put in place.
    void reset();

private:
    // Every slot of 1 to 14 is taken: the status is 70, NO CHANNEL.
    bool full() const;
    void drop(int sa, const char* why);
    void openRead(int sa, const std::string& name);
    void openBuffer(int sa, const std::string& name);
    void openWrite(int sa, const std::string& name, char type, WriteMode mode);

    ChannelContext& _context;
    std::array<std::unique_ptr<Channel>, kChannels> _slots;
    // OPENs and CLOSEs of each address so far: a deferred OPEN finds out whether it is stale.
    std::array<unsigned, kChannels> _opens{};
    LoadChannel* _load;
    CommandChannel* _command;
};
