#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/bus_session.h"
#include "protocol/byte_outcome.h"
#include "protocol/drive_memory.h"
#include "protocol/loader_table.h"
#include "protocol/protocol_timing.h"
#include "protocol/write_channels.h"

class Cable;
class Clock;
class DirList;
class DriveStatus;
struct FileName;
class Drive;
class File;
class Interrupts;
class Keyboard;
class StatusRow;
class UserInterface;

// The platform services the bus loop uses beside the cable.
struct ProtocolPlatform {
    Clock& clock;
    Interrupts& interrupts;
    Keyboard& keyboard;
    StatusRow& statusRow;
};

// The drive as the C64 sees it: watches ATN, reads the bus commands, receives names and
// commands, sends the directory listing or a file. It reaches the bus lines only through
// its Cable and files only through its Drive.
class Protocol {
public:
    static constexpr int kNameSize = 4096;
    static constexpr int kCommandSize = 256;
    static constexpr int kStatusColumns = 64;
    static constexpr int kCommandChannel = 15;
    static constexpr int kFirstReadChannel = 2;
    // Read channels open at once; one more gives 70, NO CHANNEL.
    static constexpr int kMaxReadChannels = 5;

    Protocol(Cable* cable, UserInterface* app, Drive* drive, const ProtocolPlatform& platform,
             const ProtocolTiming& timing = ProtocolTiming());
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;
    ~Protocol();

    // The main loop; returns when the user ends the program or Esc is held after a command.
    void run();

    // Listener: the byte, as the last one when the talker signalled end-of-data before it, or
    // why none came.
    [[nodiscard]] ByteOutcome receiveByte();
    // Talker: the byte as the last one when the end-of-data handshake was made (asked for by
    // `eoi`, or forced by a listener that was not holding DATA), or why it did not get through.
    ByteOutcome sendByte(uint8_t value, bool eoi);

    // The status row: a process-wide cursor over the first 64 cells and a spinner.
    void showStatus(uint8_t ch);
    void spin();

    // Each transfer gives the outcome of the byte that ended it: the last byte, the one that
    // stopped it, or kNone when nothing was to be sent.
    ByteOutcome handleLISTEN(Drive& drive, int sa, char* buffer);
    ByteOutcome handleTALK(Drive& drive, int sa, const char* name);
    // Closes the read channel sa (every channel for the command channel).
    void handleCLOSE(int sa);
    ByteOutcome sendDirectory(DirList* list, const std::string& pattern = "*", char type = 0);
    ByteOutcome sendFile(File* file);
    // The error channel's line, the carriage return with end-of-data; once it has crossed
    // the bus whole, the status is 00, OK.
    ByteOutcome sendStatus(DriveStatus& status);
    // Bytes from memory, the last with end-of-data; stops at the first that ends a transfer.
    ByteOutcome sendBytes(const uint8_t* bytes, size_t count);
    // At the end of a transfer of `name` in which a byte came out cut short, the C64 having
    // taken `received` of `total` bytes: the user, the log and the error channel are told.
    void reportCutShort(const char* name, size_t received, size_t total);

private:
    // The lines as the session reads them at the top of a turn of the main loop.
    Lines readLines();
    // The idle work, the sleep and the user interface's turn; false once the user has ended
    // the program.
    bool idleTurn(Lines lines);
    // One bus command, in the steps below: the first byte under ATN, its address, the second
    // byte and what its secondary address asks for.
    void handleATN();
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
    // After the name of an OPEN on sa 1 to 14: a SAVE (sa 1) or a file opened with ",W" or
    // ",A" is opened for writing, anything else on 2 to 14 for reading.
    void openNamedChannel(int sa, const char* name);
    // Data after LISTEN for the file open for writing on sa. The C64 stopping in the middle
    // (ATN before end-of-data, a time-out) abandons the file.
    ByteOutcome receiveFile(int sa);
    // Receives bytes until end-of-data, handing each to take; count tells how many came.
    ByteOutcome receiveData(const std::function<void(uint8_t)>& take, size_t& count);
    // A command received on channel 15, with the status it leaves; overflowed when it did
    // not fit the command buffer.
    void executeCommand(const std::vector<uint8_t>& bytes, bool overflowed);
    // What a read of channel 15 gives: the bytes of the last M-R, else the status.
    ByteOutcome sendCommandChannel(DriveStatus& status);
    // Carries out each kind of command.
    class CommandRunner;
    // After TALK: the C64 becomes the listener, the drive the talker, and the file named by
    // the last OPEN is sent.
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
    // Talker: waits for the listener's end-of-data answer and its end, answer after answer,
    // until the drive saw one end in time to begin the byte; kNone then, or why not (ATN,
    // a time-out).
    ByteOutcome awaitEndOfDataAnswer();
    // The set-up before bit 0 of a byte sent without the end-of-data handshake; true when
    // the listener's end-of-data timer ran out in it and it answered.
    bool answeredInSetUp();
    void destroyFile();
    // The listing as the BASIC program the C64 loads at 0801h, load address first.
    // Only the entries whose C64 names pattern matches and, unless type is 0, of that type;
    // what does not fit into BASIC memory is counted on a line of its own.
    static std::vector<uint8_t> listingProgram(DirList* list, const std::string& pattern = "*", char type = 0);

    // One of the channels 2 to 14: a file opened for reading, a directory listing, or a
    // block buffer ("#"), and how far the C64 has read it.
    struct ReadChannel {
        std::string name;  // as the OPEN gave it, for the user
        std::unique_ptr<File> file;
        std::vector<uint8_t> bytes;
        bool listing = false;
        // A buffer of 256 bytes: position is its pointer, and it is read up to end.
        bool buffer = false;
        size_t end = 0;
        size_t position = 0;
        bool open() const { return file || listing || buffer; }
    };
    // OPEN n,8,n,"#": a block buffer on channel sa.
    void openBufferChannel(int sa, const std::string& name);
    // The file a name asks for, opened for reading, with the status that explains the
    // outcome set; null when there is none to read. A LOAD (load) without a type takes
    // programs only; a read channel takes a file of any type the name allows.
    std::unique_ptr<File> openForReading(Drive& drive, const FileName& name, bool load);
    void openReadChannel(Drive& drive, int sa, const std::string& name);
    void closeReadChannel(int sa);
    void closeReadChannels();
    ByteOutcome sendReadChannel(ReadChannel& channel);
    // Work a command asked for that may take long (a change of directory probes and unpacks,
    // an OPEN may unpack): it waits for the next TALK, before its first byte, or for the next
    // idle turn, whichever comes first, since between UNLISTEN and TALK the C64 allows the
    // drive a millisecond. A second piece of work runs the first before it waits.
    void defer(std::function<void()> work);
    void runDeferred();

    std::unique_ptr<File> _file;
    ReadChannel _channels[16];
    std::function<void()> _deferred;
    Cable* _cable;
    UserInterface* _app;
    Drive* _drive;
    ProtocolPlatform _platform;
    ProtocolTiming _timing;
    BusSession _session;
    WriteChannels _writes;
    // The drive's own lateness, in nanoseconds, as far as it found out: how long it was not
    // looking when it missed a byte, and how late it began the first byte cut short in the
    // transfer going on (0: none).
    uint64_t _missedNs = 0;
    uint64_t _cutShortNs = 0;
    // A byte of the last OPEN, or of a command, was missed: no file is sent for the name
    // until the next OPEN arrives whole.
    bool _nameLost = false;
    // The last name or command received held a 00h byte; the last OPEN on channel 0 did.
    bool _heardNul = false;
    bool _loadNameNul = false;
    // A LISTEN (for any device) came since the last UNLISTEN.
    bool _listenSeen = false;
    // The name the TALK being served sends, for telling the user which load was cut short.
    const char* _talkName = "";
    DriveMemory _memory;
    LoaderTable _loaders = LoaderTable::known();
    // The bytes of the last M-R, which the next read of channel 15 gives instead of the status.
    std::vector<uint8_t> _memoryAnswer;
};
