// The main loop and the bus commands: LISTEN, TALK, OPEN, CLOSE and DATA for device 8.

#include "protocol/protocol.h"

#include <cstdio>
#include <cstring>

#include "fs/drive.h"
#include "protocol/drive_command.h"
#include "protocol/file_name.h"
#include "fs/file.h"
#include "link/bus_commands.h"
#include "link/cable.h"
#include "misc/log.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "protocol/user_interface.h"

namespace {

// How long after a missed command byte the drive watches for a C64 that turns round to
// listen, and how long the bus must show it (the C64 waits without a time-out; a device
// that was addressed takes CLOCK within microseconds).
constexpr uint64_t kRescueWatchNs = 10'000'000;
constexpr uint64_t kRescueSteadyNs = 1'000'000;

// Process-wide: the name of the last OPEN on secondary address 0 outlives its command.
char g_nameBuffer[Protocol::kNameSize];

// Appends b to the NUL-terminated text in buffer, dropping what does not fit.
void appendByte(char* buffer, int size, int& length, uint8_t b) {
    if (length >= size - 1) return;
    buffer[length++] = static_cast<char>(b);
    buffer[length] = '\0';
}

// A command's bytes for the log: what is not printable as {XX} in hex.
std::string printable(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t v : bytes) {
        if (v >= 0x20 && v < 0x7f) {
            text += static_cast<char>(v);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "{%02X}", v);
        text += hex;
    }
    return text;
}

}  // namespace

Protocol::Protocol(Cable* cable, UserInterface* app, Drive* drive, const ProtocolPlatform& platform,
                   const ProtocolTiming& timing)
    : _cable(cable), _app(app), _drive(drive), _platform(platform), _timing(timing), _writes(*drive, *app) {
    // What the filesystems have to tell the user reaches the user interface.
    setNoticeSink([app](const std::string& text) { app->notify(text); });
}

Protocol::~Protocol() {
    setNoticeSink(nullptr);
    destroyFile();
}

void Protocol::destroyFile() { _file.reset(); }

void Protocol::releaseLines() {
    _cable->setLines(Line::Data | Line::Clock, Lines());
}

void Protocol::run() {
    Cable& c = *_cable;
    _platform.interrupts.disable();
    bool ready = true;
    for (;;) {
        if (ready) {
            releaseLines();
            ready = false;
            showStatus('-');
            showStatus('>');
            showStatus(' ');
        }
        const Lines lines = readLines();
        const BusSession::Next next = _session.step(lines);
        if (next.atnReleased) showStatus('A');
        if (next.turn == BusSession::Turn::kCommand) {
            ready = true;
            c.setLines(Line::Clock, Lines());
            c.setLines(Line::Data, Line::Data);
            handleATN();
            if (_platform.keyboard.escDown()) break;
        } else if (next.turn == BusSession::Turn::kRescue) {
            ready = true;
            if (rescueTurnaround("a command")) {
                _session.rescued();
                reportMissed(true);
            }
        } else if (!idleTurn(lines)) {
            break;
        }
    }
    destroyFile();
    _platform.interrupts.enable();
    releaseLines();
}

Lines Protocol::readLines() { return _cable->getLines(Lines::all()); }

bool Protocol::idleTurn(Lines lines) {
    Cable& c = *_cable;
    const uint64_t sleepNs = uint64_t{_timing.idleWaitUs} * 1000;
    for (const std::string& notice : _session.watchHeld(lines, sleepNs, [&c] { return c.nowNs(); }))
        _app->notify(notice);
    // The idle work (a command's long work, the user interface) holds DATA while the session
    // is busy: a C64 that begins a command meanwhile finds the drive there at its one look,
    // and then waits without a time-out until the drive lets go and looks. The sleep between
    // lets go, so that a C64 which waits for DATA without ATN (it sends to a drive it found
    // there) sees it let go and goes on.
    const bool busy = _session.busy();
    // True when a new ATN came during the work (one held all along is no command): DATA, if
    // held, is then kept as its answer.
    const auto busyWith = [&](const auto& work) {
        if (busy) c.setLines(Line::Data, Line::Data);
        work();
        const bool atnCame = !_session.atnHeld() && c.getLines(Line::Atn).any();
        if (busy && !atnCame) c.setLines(Line::Data, Lines());
        return atnCame;
    };
    const bool atnCame = busyWith([this] {
        destroyFile();
        runDeferred();
    });
    if (atnCame) return true;
    _platform.interrupts.enable();
    _platform.clock.idleWait(_timing.idleWaitUs);
    spin();
    bool goOn = true;
    busyWith([&] { goOn = _app->poll() == 1; });
    return goOn;
}

void Protocol::leaveBusWhileAtnHeld() {
    // A real drive reacts to the falling edge of ATN. One held far past any command is no
    // command of ours: the idle turns go on, and the next edge is answered again.
    releaseLines();
    _session.leaveWhileAtnHeld();
    logWrite("Protocol::handleATN(): ATN held, leaving the bus until it is released\n");
}

bool Protocol::atnReleasedInTime() { return _cable->waitLines(Line::Atn, Lines()) == 0; }

bool Protocol::waitAtnReleased() {
    if (atnReleasedInTime()) return true;
    leaveBusWhileAtnHeld();
    return false;
}

void Protocol::handleATN() {
    _platform.interrupts.disable();
    ByteOutcome first = receiveFirstCommand();
    if (!first.delivered()) {
        if (first.kind() == ByteOutcome::Kind::kMissed) {
            reportMissed(_missedNs == 0);
            markCommandEnd(first);
        }
        // A byte that broke off may have been a TALK for this drive.
        if (!_session.atnHeld()) rescueTurnaround("a byte");
        return;
    }
    if (!handleAddress(first.value())) return;
    _cable->delayUs(_timing.commandPauseUs);
    ByteOutcome second = receiveCommandByte();
    if (second.kind() == ByteOutcome::Kind::kMissed) reportMissed(_missedNs == 0);
    if ((first.value() & 0xf0) == 0x40 && !(second.delivered() && (second.value() & 0xf0) == 0x60)) {
        // After TALK the C64 turns the bus round whatever became of its secondary address,
        // and waits for the drive to take CLOCK without a time-out.
        logWrite("Protocol::handleATN(): TALK without a secondary address to send: nothing sent\n");
        markCommandEnd(turnAround(0, true));
        return;
    }
    if (!second.delivered()) {
        // Whatever became of it, the secondary address of a LISTEN for this drive may have
        // sent a file's data or its CLOSE.
        _writes.loseAll("the PC missed a command from the C64 while it was open");
        if (second.kind() == ByteOutcome::Kind::kMissed) {
            markCommandEnd(second);
            // Not answered again: the C64 is still at the byte, waiting for its acknowledgement.
            releaseLines();
            waitAtnReleased();
        }
        return;
    }
    _platform.interrupts.enable();
    markCommandEnd(handleSecondary(first.value(), second.value()));
}

void Protocol::reportMissed(bool wholeCommand, const char* outcome) {
    _nameLost = true;
    _drive->status().set(DriveStatus::kReadError);
    _writes.loseAll(wholeCommand ? "the PC missed a command from the C64 while it was open"
                                 : "the PC missed a byte of a command from the C64 while it was open");
    char what[96] = "The PC missed a command from the C64 (it was away the whole time)";
    if (!wholeCommand)
        std::snprintf(what, sizeof what, "The PC missed a byte from the C64 (it looked away for %llu µs)",
                      static_cast<unsigned long long>(_missedNs / 1000));
    _app->notify(std::string(what) + ": " + outcome);
}

bool Protocol::rescueTurnaround(const char* missed) {
    Cable& c = *_cable;
    const Lines lines = Lines::all();
    releaseLines();
    if (!waitAtnReleased()) return false;
    // The C64 in its turnaround holds DATA alone and waits; a talker of another device
    // would take CLOCK long before the drive gives up watching.
    const uint64_t start = c.nowNs();
    uint64_t steadySince = 0;
    for (;;) {
        const Lines now = c.getLines(lines);
        const uint64_t t = c.nowNs();
        if (now.has(Line::Atn)) return false;  // the next command
        if (now != Line::Data) steadySince = 0;
        else if (!steadySince) steadySince = t;
        else if (t - steadySince >= kRescueSteadyNs) break;
        if (t - start >= kRescueWatchNs) return false;
    }
    logf("Protocol::handleATN(): the C64 waits for a talker after %s the drive missed: nothing sent\n", missed);
    markCommandEnd(turnAround(0, true));
    return true;
}

ByteOutcome Protocol::receiveCommandByte() {
    // The C64 holds ATN until its last command byte is in. Released before the drive is
    // ready for one, it gave up on the command (the drive answered too late, or missed a
    // byte): what it sends now is data for a device that it found there or not.
    if (!_cable->getLines(Line::Atn)) {
        _missedNs = 0;
        return ByteOutcome::missed();
    }
    return receiveByte();
}

ByteOutcome Protocol::receiveFirstCommand() {
    Cable& c = *_cable;
    bool silent = c.waitLines(Line::Clock, Lines()) != 0;
    showStatus('a');
    c.delayUs(_timing.commandPauseUs);
    ByteOutcome first = receiveCommandByte();
    if (!silent) return first;
    if (c.getLines(Line::Atn)) leaveBusWhileAtnHeld();
    return ByteOutcome::timedOut();
}

bool Protocol::handleAddress(uint8_t command) {
    if (busIsListen(command)) _listenSeen = true;
    if (command == kBusUnlisten) {
        // A KERNAL sends UNLISTEN after a LISTEN of its own, also when no device answered
        // that LISTEN (a SAVE sends its data all the same): one without a LISTEN before it
        // follows a LISTEN the drive missed, maybe the one with a file's data.
        if (!_listenSeen) _writes.loseAll("the PC missed a command from the C64 while it was open");
        _listenSeen = false;
    }
    if (busIsListen(command) || busIsTalk(command)) {
        showStatus(busIsListen(command) ? 'l' : 't');
        const bool ours = busDevice(command) == _drive->getDevice();
        _session.addressed(ours);
        if (ours) return true;
        showStatus('-');
        releaseLines();
        if (waitAtnReleased()) showStatus('A');
        return false;
    }
    if (command == kBusUnlisten || command == kBusUntalk) {
        showStatus(command == kBusUnlisten ? 'L' : 'T');
        atnReleasedInTime();
        showStatus('A');
        return false;
    }
    return true;
}

ByteOutcome Protocol::handleSecondary(uint8_t command, uint8_t secondary) {
    int sa = busSecondary(secondary);
    switch (busKind(secondary)) {
    case kBusOpen:
        return openChannel(sa);
    case kBusClose:
        return closeChannel(sa);
    case kBusData:
        return dataChannel(command, sa);
    default:
        return ByteOutcome::none();
    }
}

ByteOutcome Protocol::openChannel(int sa) {
    bool released = atnReleasedInTime();
    showStatus('A');
    showStatus('o');
    // Channel 0 keeps its name for the TALK that follows; the name of a file to write is
    // its channel's own.
    char name[kNameSize];
    name[0] = '\0';
    bool ownName = sa > 0 && sa < kCommandChannel;
    ByteOutcome end = handleLISTEN(*_drive, sa, sa == 0 ? g_nameBuffer : ownName ? name : nullptr);
    if (ownName && end.last()) openNamedChannel(sa, name);
    showStatus('O');
    return released ? end : ByteOutcome::timedOut();
}

ByteOutcome Protocol::closeChannel(int sa) {
    bool released = atnReleasedInTime();
    showStatus('A');
    showStatus('c');
    handleCLOSE(sa);
    if (sa == kCommandChannel) _writes.closeAll();
    else _writes.close(sa);
    showStatus('C');
    return released ? ByteOutcome::none() : ByteOutcome::timedOut();
}

void Protocol::openNamedChannel(int sa, const char* text) {
    if (sa >= kFirstReadChannel) _channels[sa] = ReadChannel();  // what the channel read before
    if (sa >= kFirstReadChannel && text[0] == '#' && !_heardNul) {
        openBufferChannel(sa, text);
        return;
    }
    FileName f = util_parseFileName(text);
    bool save = sa == 1;  // a 1541 writes a program on channel 1 whatever the name says
    // A name cut at a 00h byte would name another file.
    if (_heardNul) f.error = DriveStatus::kBadName;
    if (f.error != DriveStatus::kOk || (save && f.directory)) {
        _writes.abandon(sa, "opened again");
        _drive->status().set(f.directory ? DriveStatus::kBadName : f.error);
        return;
    }
    if (!save && !f.writes()) {
        _writes.abandon(sa, "opened for reading");
        std::string name = text;
        defer([this, sa, name] { openReadChannel(*_drive, sa, name); });
        return;
    }
    WriteMode mode = f.mode == 'A' ? WriteMode::kAppend : f.replace ? WriteMode::kReplace : WriteMode::kCreate;
    _writes.open(sa, f.pattern, f.type ? f.type : save ? 'P' : 'S', mode);
}

ByteOutcome Protocol::dataChannel(uint8_t command, int sa) {
    showStatus('d');
    ByteOutcome end = ByteOutcome::none();
    if (busIsListen(command)) {
        bool released = atnReleasedInTime();
        showStatus('A');
        end = _writes.isOpen(sa) ? receiveFile(sa) : handleLISTEN(*_drive, sa, nullptr);
        if (!released) end = ByteOutcome::timedOut();
    } else if (busIsTalk(command)) {
        end = turnAround(sa);
    }
    showStatus('D');
    return end;
}

ByteOutcome Protocol::turnAround(int sa, bool lost) {
    Cable& c = *_cable;
    releaseLines();
    bool released = atnReleasedInTime();
    showStatus('A');
    // A talker must not start while the C64 still holds ATN.
    if (!released) return ByteOutcome::timedOut();
    c.delayUs(_timing.commandPauseUs);
    c.setLines(Line::Data, Lines());
    c.setLines(Line::Clock, Line::Clock);
    c.delayUs(_timing.commandPauseUs);
    ByteOutcome end = lost ? ByteOutcome::none() : handleTALK(*_drive, sa, g_nameBuffer);
    c.delayUs(_timing.afterTalkUs);
    releaseLines();
    return end;
}

void Protocol::markCommandEnd(ByteOutcome end) {
    char mark;
    switch (end.kind()) {
    case ByteOutcome::Kind::kTimedOut: mark = 'T'; break;
    case ByteOutcome::Kind::kMissed: mark = 'M'; break;
    default: return;
    }
    showStatus('*');
    showStatus(static_cast<uint8_t>(mark));
    showStatus('*');
}

ByteOutcome Protocol::receiveData(const std::function<void(uint8_t)>& take, size_t& count) {
    Cable& c = *_cable;
    count = 0;
    ByteOutcome b = ByteOutcome::none();
    while (!b.last()) {
        b = c.getLines(Line::Atn) ? ByteOutcome::atn() : receiveByte();
        if (b.kind() == ByteOutcome::Kind::kAtn) {
            showStatus('*');
            showStatus('A');
            showStatus('*');
        }
        if (b.stopsTransfer()) return b;
        if (b.delivered()) {
            take(b.value());
            ++count;
        }
    }
    return b;
}

ByteOutcome Protocol::handleLISTEN(Drive& /*drive*/, int sa, char* buffer) {
    std::vector<uint8_t> command;
    char* target = sa == kCommandChannel ? nullptr : buffer;
    int length = 0;
    size_t count = 0;
    _heardNul = false;
    ByteOutcome b = receiveData([&](uint8_t v) {
        if (target) appendByte(target, kNameSize, length, v);
        if (sa == kCommandChannel && command.size() < static_cast<size_t>(kCommandSize - 1)) command.push_back(v);
        if (v == 0) _heardNul = true;
    }, count);
    // A channel-15 command that broke off is never carried out, nor is a file opened whose
    // name broke off; the C64 learns of either only from the status.
    if (b.kind() == ByteOutcome::Kind::kMissed)
        reportMissed(false, sa == kCommandChannel ? "the command was not carried out — send it again"
                            : sa == 0          ? kMissedOutcome
                                               : "the file it named was not opened, and what is written to it is lost — "
                                                 "do it again");
    if (b.stopsTransfer()) return b;
    if (sa == 0) {
        if (buffer) {
            _nameLost = false;
            _loadNameNul = _heardNul;
        }
        logf("Protocol::handleLISTEN(): open -> '%s'\n", target ? target : "<null>");
    } else if (sa == kCommandChannel) {
        logf("Protocol::handleLISTEN(): command channel -> '%s'\n", printable(command).c_str());
        bool overflowed = count > static_cast<size_t>(kCommandSize - 1);
        defer([this, command, overflowed] { executeCommand(command, overflowed); });
    } else {
        logf("Protocol::handleLISTEN(): secondary address %d -> '%s'\n", sa, target ? target : "<null>");
    }
    return b;
}

ByteOutcome Protocol::receiveFile(int sa) {
    size_t count = 0;
    ByteOutcome b = receiveData([&](uint8_t v) { _writes.put(sa, v); }, count);
    const size_t in = _writes.bytes(sa);
    // A KERNAL ends every piece of data with end-of-data before it asserts ATN again, so
    // ATN after some bytes without it, or silence, is a C64 gone in the middle of a file.
    switch (b.kind()) {
    case ByteOutcome::Kind::kMissed:
        _writes.lose(sa, "the PC missed byte " + std::to_string(in + 1) + " of the C64's data");
        break;
    case ByteOutcome::Kind::kLastAfterGap:
        _writes.lose(sa, "the PC may have missed a byte before byte " + std::to_string(in) + " of the C64's data");
        break;
    case ByteOutcome::Kind::kTimedOut:
        _writes.lose(sa, "the C64 stopped sending after " + std::to_string(in) + " bytes");
        break;
    case ByteOutcome::Kind::kAtn:
        if (count > 0) _writes.lose(sa, "the C64's data broke off after " + std::to_string(in) + " bytes");
        break;
    default:
        logf("Protocol::handleLISTEN(): secondary address %d -> %zu bytes to the file\n", sa, count);
        break;
    }
    return b;
}

void Protocol::defer(std::function<void()> work) {
    runDeferred();
    _deferred = std::move(work);
}

void Protocol::runDeferred() {
    std::function<void()> work;
    work.swap(_deferred);
    if (work) work();
}

ByteOutcome Protocol::handleTALK(Drive& drive, int sa, const char* name) {
    // A file still held from a TALK before this one, with no idle turn in between.
    destroyFile();
    _talkName = name;
    // Here, before the first byte after the turnaround, the C64 waits without a time-out.
    runDeferred();
    if (sa == kCommandChannel) return sendCommandChannel(drive.status());
    if (sa >= kFirstReadChannel) return sendReadChannel(_channels[sa]);
    if (_nameLost) {
        logWrite("Protocol::handleTALK(): the last OPEN did not arrive whole: nothing sent\n");
        return ByteOutcome::none();
    }
    if (_loadNameNul) {
        logWrite("Protocol::handleTALK(): the name holds a 00h byte: nothing sent\n");
        drive.status().set(DriveStatus::kBadName);
        return ByteOutcome::none();
    }
    FileName request = util_parseFileName(name);
    if (request.directory && request.error == DriveStatus::kOk) {
        if (drive.ready()) {
            drive.status().set(DriveStatus::kOk);
            return sendDirectory(drive.getDirList(), request.pattern, request.type);
        }
        drive.status().set(DriveStatus::kDriveNotReady);
    } else if (std::unique_ptr<File> file = openForReading(drive, request, true)) {
        _file = std::move(file);
        _app->transferBegins(name, _file->getSize() > 0 ? static_cast<uint64_t>(_file->getSize()) : 0);
        ByteOutcome end = sendFile(_file.get());
        _app->transferEnds(end.last());
        return end;
    }
    logWrite("Protocol::handleTALK(): file not found!\n");
    _app->notify(std::string("?FILE NOT FOUND: ") + name);
    return ByteOutcome::none();
}

ByteOutcome Protocol::sendStatus(DriveStatus& status) {
    std::string line = status.line();
    logf("Protocol::sendStatus(): %.*s\n", static_cast<int>(line.size() - 1), line.c_str());
    ByteOutcome sent = sendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    if (sent.last()) status.read();
    return sent;
}

void Protocol::handleCLOSE(int sa) {
    logWrite("Protocol::handleCLOSE()\n");
    closeReadChannel(sa);
}
