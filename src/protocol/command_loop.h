#pragma once

#include <cstdint>
#include <functional>

#include "link/bus_lines.h"
#include "protocol/byte_outcome.h"
#include "protocol/protocol_platform.h"
#include "protocol/protocol_timing.h"

class BusSession;
class ByteLayer;
class Cable;
class Channel;
class ChannelTable;
class DeferredWork;
class Drive;
class UserInterface;

// The drive's side of the bus conversation: the main loop that watches ATN, the bus commands
// it reads under ATN (LISTEN, TALK, UNLISTEN, UNTALK and the OPEN, CLOSE or DATA after them)
// and their turnarounds, and the rescue of a C64 the drive failed. What a command asks of a
// secondary address goes to the channel the table holds for it.
class CommandLoop {
public:
    static constexpr int kNameSize = 4096;

    struct Parts {
        Cable* cable;
        UserInterface* ui;
        Drive* drive;
        const ProtocolPlatform& platform;
        const ProtocolTiming& timing;
        BusSession& session;
        ByteLayer& bus;
        ChannelTable& channels;
        DeferredWork& deferred;
    };
    explicit CommandLoop(const Parts& parts) : _p(parts) {}

    // Returns when the user ends the program or Esc is held after a command.
    void run();
    // One bus command, in the steps below: the first byte under ATN, its address, the second
    // byte and what its secondary address asks for.
    void handleATN();
    // The data after LISTEN on sa: into buffer (the name of an OPEN, up to kNameSize with its
    // terminator), to the command channel for 15, else dropped.
    ByteOutcome handleLISTEN(int sa, char* buffer);
    // After the turnaround of a TALK: what sa holds is sent (for 0, the LOAD of `name`).
    ByteOutcome handleTALK(int sa, const char* name);
    void handleCLOSE(int sa);

private:
    // The idle work, the sleep and the user interface's turn; false once the user has ended
    // the program.
    bool idleTurn(Lines lines);
    // Waits for the C64 to offer the first byte and receives it. A C64 that offers nothing
    // for a second is not sending commands: timed out, and the bus is left alone while ATN
    // stays held.
    ByteOutcome receiveFirstCommand();
    // A command byte under ATN; missed when the C64 has let go of ATN already.
    ByteOutcome receiveCommandByte();
    // Answers LISTEN, TALK, UNLISTEN and UNTALK; true when a secondary address follows for
    // this drive.
    bool handleAddress(uint8_t command);
    // Carries out OPEN, CLOSE or DATA after `command`; the outcome tells how it ended.
    ByteOutcome handleSecondary(uint8_t command, uint8_t secondary);
    ByteOutcome openChannel(int sa);
    ByteOutcome closeChannel(int sa);
    ByteOutcome dataChannel(uint8_t command, int sa);
    // Data after LISTEN for a channel that takes it.
    ByteOutcome listenTo(Channel& channel, int sa);
    // Receives bytes until end-of-data, handing each to take; count tells how many came.
    ByteOutcome receiveData(const std::function<void(uint8_t)>& take, size_t& count);
    // After TALK: the C64 becomes the listener, the drive the talker, and sa is served.
    // lost: the secondary address did not arrive (missed, garbled, or no DATA after TALK);
    // the turnaround is made all the same, since the C64 waits for it without a time-out,
    // and nothing is sent, as for a missing file.
    ByteOutcome turnAround(int sa, bool lost = false);
    // After a first command byte the drive missed (`missed` says what), or a whole command:
    // if the C64 turns round to listen (its TALK, perhaps), the drive takes CLOCK as a talker
    // and sends nothing; true when it did.
    bool rescueTurnaround(const char* missed);
    // A byte from the C64 was missed, or a whole command: told to the user and the log, and
    // the name of the last OPEN is no longer to be trusted.
    // `outcome` tells the user what follows.
    static constexpr const char* kMissedOutcome = "the C64 reports an error — try again";
    void reportMissed(bool wholeCommand = false, const char* outcome = kMissedOutcome);
    // The status row's mark for a command that ended by a time-out.
    void markCommandEnd(ByteOutcome end);
    // True when ATN is released within a second.
    bool atnReleasedInTime();
    // Stays off the bus until ATN is released; false when it is still held after a second,
    // and the bus is then left alone until it is.
    bool waitAtnReleased();
    void leaveBusWhileAtnHeld();
    void releaseLines();
    void showStatus(uint8_t ch);
    // While a file is written, the stretches in which the drive neither holds DATA nor looks
    // at ATN, in one of which a whole command of the C64's could go by: one ends where the
    // drive answers again (a look, or DATA taken), another begins at `from`, a clock
    // reading taken before the drive let go (0: none begins).
    void answered(uint64_t from = 0);
    uint64_t unansweredFrom();


    Parts _p;
    // The last name or command received held a 00h byte.
    bool _heardNul = false;
    // A LISTEN (for any device) came since the last UNLISTEN.
    bool _listenSeen = false;
    // A file was open for writing at the start of this turn of the main loop.
    bool _writing = false;
    uint64_t _unansweredSince = 0;  // 0 while the drive answers
    // The longest such stretch since the last secondary address for this drive.
    uint64_t _unansweredNs = 0;
};
