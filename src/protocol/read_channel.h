#pragma once

#include <cstddef>
#include <string>

#include "protocol/channel.h"

// A channel of 2 to 14 that the C64 reads: its bytes from a position that only the bytes the
// C64 took move, so that the next TALK goes on from there.
class ReadChannel : public Channel {
public:
    ReadChannel(ChannelContext& context, std::string name) : _context(context), _name(std::move(name)) {}

    ByteOutcome talk() override;

protected:
    // How many bytes the channel has.
    virtual size_t size() const = 0;
    // Makes ready to give the byte at _position; false when it cannot.
    virtual bool rewind() { return true; }
    // The byte at _position, negative when there is none.
    virtual int next() = 0;

    ChannelContext& _context;
    size_t _position = 0;

private:
    std::string _name;  // as the OPEN gave it, for the user
};
