#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/bus_session.h"
#include "protocol/byte_layer.h"
#include "protocol/byte_outcome.h"
#include "protocol/channel.h"
#include "protocol/channel_table.h"
#include "protocol/command_channel.h"
#include "protocol/command_loop.h"
#include "protocol/deferred_work.h"
#include "protocol/iec_link.h"
#include "protocol/protocol_platform.h"
#include "protocol/protocol_timing.h"

class Cable;
class DirList;
class DriveStatus;
class Drive;
class File;
class UserInterface;

// The drive as the C64 sees it: watches ATN, reads the bus commands, receives names and
// commands, sends the directory listing or a file. It reaches the bus lines only through
// its Cable and files only through its Drive. It is the byte layer itself; the rest is done
// by its parts: the command loop (the bus commands under ATN) and the channels behind the
// table.
class Protocol : public ByteLayer {
public:
    static constexpr int kNameSize = CommandLoop::kNameSize;
    static constexpr int kCommandSize = CommandChannel::kCommandSize;
    static constexpr int kStatusColumns = IecLink::kStatusColumns;
    static constexpr int kCommandChannel = ChannelTable::kCommandChannel;
    // Channels of 1 to 14 open at once, of any kind; one more gives 70, NO CHANNEL.
    static constexpr int kMaxDataChannels = ChannelTable::kMaxDataChannels;

    Protocol(Cable* cable, UserInterface* app, Drive* drive, const ProtocolPlatform& platform,
             const ProtocolTiming& timing = ProtocolTiming());
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;
    ~Protocol();

    // The main loop; returns when the user ends the program or Esc is held after a command.
    void run() { _loop.run(); }

    // Listener: the byte, as the last one when the talker signalled end-of-data before it, or
    // why none came.
    [[nodiscard]] ByteOutcome receiveByte() override;
    // Talker: the byte as the last one when the end-of-data handshake was made (asked for by
    // `eoi`, or forced by a listener that was not holding DATA), or why it did not get through.
    ByteOutcome sendByte(uint8_t value, bool eoi) override;

    // The status row: a process-wide cursor over the first 64 cells and a spinner.
    void showStatus(uint8_t ch) override;
    void spin() override;

    // Each transfer gives the outcome of the byte that ended it: the last byte, the one that
    // stopped it, or kNone when nothing was to be sent.
    ByteOutcome handleLISTEN(Drive& /*drive*/, int sa, char* buffer) { return _loop.handleLISTEN(sa, buffer); }
    ByteOutcome handleTALK(Drive& /*drive*/, int sa, const char* name) { return _loop.handleTALK(sa, name); }
    // Closes channel sa (every channel for the command channel).
    void handleCLOSE(int sa) { _loop.handleCLOSE(sa); }
    ByteOutcome sendDirectory(DirList* list, const std::string& pattern = "*", char type = 0);
    ByteOutcome sendFile(File* file);
    // The error channel's line, the carriage return with end-of-data; once it has crossed
    // the bus whole, the status is 00, OK.
    ByteOutcome sendStatus(DriveStatus& status) { return CommandChannel::sendStatus(*this, status); }
    // Bytes from memory, the last with end-of-data; stops at the first that ends a transfer.
    ByteOutcome sendBytes(const uint8_t* bytes, size_t count) override;
    // At the end of a transfer of `name` in which a byte came out cut short, the C64 having
    // taken `received` of `total` bytes: the user, the log and the error channel are told.
    void reportCutShort(const char* name, size_t received, size_t total) override;

    uint64_t missedNs() const override { return _link.missed().count(); }
    void missedWhole() override { _link.forgetMissed(); }
    bool cutShort() const override { return _link.cutShort() != Nanoseconds(); }
    void setTalkName(const char* name) override { _talkName = name; }

private:
    Cable* _cable;
    UserInterface* _app;
    Drive* _drive;
    ProtocolPlatform _platform;
    ProtocolTiming _timing;
    BusSession _session;
    // The bytes on the wire, and the drive's own lateness it found there.
    IecLink _link;
    // The name the TALK being served sends, for telling the user which load was cut short.
    const char* _talkName = "";
    DeferredWork _deferred;
    ChannelContext _context;
    ChannelTable _channels;
    CommandLoop _loop;
};
