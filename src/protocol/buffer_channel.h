#pragma once

#include <cstdint>
#include <vector>

#include "protocol/read_channel.h"

// OPEN n,8,n,"#": a buffer of 256 bytes that the block commands fill and point into; the C64
// reads it from its pointer up to its end.
class BufferChannel : public ReadChannel {
public:
    static constexpr size_t kBytes = 256;

    BufferChannel(ChannelContext& context, const std::string& name)
        : ReadChannel(context, name), _bytes(kBytes, 0) {}

    // A block read into the buffer: B-R (`user` false) hands out the bytes its first byte
    // counts, after it; U1 the whole block.
    void fill(const uint8_t* block, bool user);
    // B-P: the pointer set, the buffer read up to its end.
    void point(size_t position);

protected:
    size_t size() const override { return _end; }
    int next() override { return _bytes[_position]; }

private:
    std::vector<uint8_t> _bytes;
    size_t _end = kBytes;
};
