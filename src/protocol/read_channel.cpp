#include "protocol/read_channel.h"

#include "platform/keyboard.h"
#include "protocol/byte_layer.h"

ByteOutcome ReadChannel::talk() {
    const size_t end = size();
    if (!rewind()) return ByteOutcome::none();
    ByteOutcome sent = ByteOutcome::none();
    while (_position < end) {
        int b = next();
        if (b < 0) break;
        sent = _context.bus.sendByte(static_cast<uint8_t>(b), _position + 1 == end);
        if (!sent.delivered()) break;
        ++_position;
        // A program that is to end breaks off between two bytes, as in a LOAD.
        if (sent.last() || _context.keyboard.escDown()) break;
    }
    _context.bus.reportCutShort(_name.c_str(), _position, end);
    return sent;
}
