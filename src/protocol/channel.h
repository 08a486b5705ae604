#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/byte_outcome.h"

class ByteLayer;
class DeferredWork;
class Drive;
class Keyboard;
class UserInterface;

// What a channel reaches of the drive. The drive is a pointer: a Protocol is built without
// one where only its status row is wanted.
struct ChannelContext {
    ByteLayer& bus;
    Drive* drive;
    UserInterface& ui;
    Keyboard& keyboard;
    DeferredWork& deferred;
};

// What one secondary address of the drive holds between OPEN and CLOSE, as the bus commands
// see it: TALK sends its bytes, LISTEN hands it the C64's data, CLOSE ends it.
class Channel {
public:
    virtual ~Channel() = default;

    // After TALK: the channel's bytes from where the last TALK left off; the outcome of the
    // byte that ended it, kNone when nothing was to be sent.
    virtual ByteOutcome talk() { return ByteOutcome::none(); }
    // After LISTEN: false when the channel takes no data (what the C64 sends is dropped).
    virtual bool listens() const { return false; }
    // A data byte from the C64, and then how its data ended: the byte that ended it, or why
    // it stopped (a missed byte, a time-out, ATN), after `count` bytes.
    virtual void listen(uint8_t /*byte*/) {}
    virtual void endOfData(ByteOutcome /*end*/, size_t /*count*/) {}
    // CLOSE: what the channel holds is put in place, or let go.
    virtual void close() {}
    // The channel is replaced by another OPEN (`why` says which) before its CLOSE: nothing
    // of it is kept.
    virtual void abandon(const char* /*why*/) {}
    // The drive missed a command, which may have been data for this channel or its CLOSE.
    virtual void lose(const std::string& /*cause*/) {}
    // Holds data of the C64's that is not written yet, which a reset of the drive keeps.
    virtual bool holdsWrites() const { return false; }
};
