#include "protocol/buffer_channel.h"

void BufferChannel::fill(const uint8_t* block, bool user) {
    _bytes.assign(block, block + kBytes);
    _position = user ? 0 : 1;
    _end = user ? kBytes : static_cast<size_t>(block[0]) + 1;
    if (_end < 2) _end = kBytes;
}

void BufferChannel::point(size_t position) {
    _position = position;
    _end = kBytes;
}
