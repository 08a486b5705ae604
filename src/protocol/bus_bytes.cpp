// The Protocol's bytes on the serial bus: its byte layer (IecLink) and the transfers of bytes
// from memory.

#include <cstdio>

#include "fs/drive.h"
#include "platform/keyboard.h"
#include "protocol/protocol.h"
#include "protocol/user_interface.h"

using namespace time_literals;

void Protocol::showStatus(uint8_t ch) { _link.showStatus(ch); }

void Protocol::spin() { _link.spin(); }

ByteOutcome Protocol::receiveByte() { return _link.receiveByte(); }

ByteOutcome Protocol::sendByte(uint8_t value, bool eoi) { return _link.sendByte(value, eoi); }

ByteOutcome Protocol::sendBytes(const uint8_t* bytes, size_t count) {
    ByteOutcome sent = ByteOutcome::none();
    size_t received = 0;
    // A program that is to end breaks off between two bytes, as in a file's transfer.
    for (size_t i = 0; i < count && !sent.stopsTransfer() && !(i > 0 && _platform.keyboard.escDown()); ++i) {
        sent = sendByte(bytes[i], i + 1 == count);
        if (sent.delivered()) ++received;
    }
    reportCutShort(_talkName, received, count);
    return sent;
}

void Protocol::reportCutShort(const char* name, size_t received, size_t total) {
    if (_link.cutShort() == Nanoseconds()) return;
    char text[Protocol::kNameSize + 160];
    std::snprintf(text, sizeof text, "LOAD of %s cut short at byte %zu of %zu: the PC answered %llu µs late — load it again",
                  name, received, total, static_cast<unsigned long long>(_link.cutShort() / 1_us));
    _link.forgetCutShort();
    _drive->status().set(DriveStatus::kReadError);
    _app->notify(text);
}
