#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/byte_outcome.h"

// One byte at a time on the bus, as listener and as talker, and the status row that traces
// it: what the bus commands and the channels use of the drive's byte routines.
class ByteLayer {
public:
    virtual ByteOutcome receiveByte() = 0;
    virtual ByteOutcome sendByte(uint8_t value, bool eoi) = 0;
    // Bytes from memory, the last with end-of-data; stops at the first that ends a transfer.
    virtual ByteOutcome sendBytes(const uint8_t* bytes, size_t count) = 0;
    // At the end of a transfer of `name` in which a byte came out cut short, the C64 having
    // taken `received` of `total` bytes: the user, the log and the error channel are told.
    virtual void reportCutShort(const char* name, size_t received, size_t total) = 0;
    virtual void showStatus(uint8_t ch) = 0;
    // The status row's spinner, one step on.
    virtual void spin() = 0;
    // How long the drive was not looking when it missed the last byte; 0 when it was away
    // for the whole of it.
    virtual uint64_t missedNs() const = 0;
    // A byte the drive was away for the whole of.
    virtual void missedWhole() = 0;
    // A byte of the transfer going on came out cut short.
    virtual bool cutShort() const = 0;
    // The name the transfer going on is told under.
    virtual void setTalkName(const char* name) = 0;

protected:
    ~ByteLayer() = default;
};
