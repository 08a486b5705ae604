// The main loop and the bus commands: LISTEN, TALK, OPEN, CLOSE and DATA for device 8.

#include "protocol/command_loop.h"

#include <algorithm>

#include "fs/drive.h"
#include "link/bus_commands.h"
#include "link/bus_timing.h"
#include "link/cable.h"
#include "misc/log.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "protocol/bus_session.h"
#include "protocol/byte_layer.h"
#include "protocol/channel_table.h"
#include "protocol/command_channel.h"
#include "protocol/deferred_work.h"
#include "protocol/fast_boot.h"
#include "protocol/fast_session.h"
#include "protocol/load_channel.h"
#include "protocol/user_interface.h"

namespace {

using namespace time_literals;

// How long after a missed command byte the drive watches for a C64 that turns round to
// listen, and how long the bus must show it (the C64 waits without a time-out; a device
// that was addressed takes CLOCK within microseconds).
constexpr uint64_t kRescueWatchNs = 10'000'000;
constexpr uint64_t kRescueSteadyNs = 1'000'000;

// Appends b to the NUL-terminated text in buffer, dropping what does not fit.
void appendByte(char* buffer, int size, int& length, uint8_t b) {
    if (length >= size - 1) return;
    buffer[length++] = static_cast<char>(b);
    buffer[length] = '\0';
}

}  // namespace

void CommandLoop::releaseLines() { _p.cable->setLines(Line::Data | Line::Clock, Lines()); }

void CommandLoop::showStatus(uint8_t ch) { _p.bus.showStatus(ch); }

uint64_t CommandLoop::unansweredFrom() { return _writing ? _p.cable->nowNs().count() : 0; }

void CommandLoop::answered(uint64_t from) {
    if (_unansweredSince)
        _unansweredNs = std::max(_unansweredNs, _p.cable->nowNs().count() - _unansweredSince);
    _unansweredSince = from;
}

void CommandLoop::run() {
    Cable& c = *_p.cable;
    _p.platform.interrupts.disable();
    bool ready = true;
    for (;;) {
        _writing = _p.channels.writing();
        const uint64_t from = unansweredFrom();
        if (ready) {
            releaseLines();
            ready = false;
            showStatus('-');
            showStatus('>');
            showStatus(' ');
        }
        const Lines lines = c.getLines(Lines::all());
        answered(from);
        const BusSession::Next next = _p.session.step(lines);
        if (next.atnReleased) showStatus('A');
        if (next.turn == BusSession::Turn::kCommand) {
            ready = true;
            if (_p.channels.load().fast().armed && !lines.has(Line::Clock) &&
                util_serveFastLoad(c, *_p.ui, _p.channels.load().fast())) {
                _p.session.addressed(false);  // the stub's traffic is no command
                // A stub that keeps ATN pulled keeps the loop here: Esc must still end it.
                if (_p.platform.keyboard.escDown()) break;
                continue;
            }
            c.setLines(Line::Clock, Lines());
            c.setLines(Line::Data, Line::Data);
            answered();
            handleATN();
            if (_p.platform.keyboard.escDown()) break;
        } else if (next.turn == BusSession::Turn::kRescue) {
            ready = true;
            // The rescue watches ATN all along.
            answered();
            if (rescueTurnaround("a command")) {
                _p.session.rescued();
                reportMissed(true);
            }
            answered(unansweredFrom());
        } else if (!idleTurn(lines)) {
            break;
        }
    }
    _p.channels.load().dropFile();
    _p.platform.interrupts.enable();
    releaseLines();
}

bool CommandLoop::idleTurn(Lines lines) {
    Cable& c = *_p.cable;
    const Nanoseconds sleep = Nanoseconds(1000) * _p.timing.idleWaitUs;
    for (const std::string& notice : _p.session.watchHeld(lines, sleep, [&c] { return c.nowNs(); }))
        _p.ui->notify(notice);
    // The idle work (a command's long work, the user interface) holds DATA while the session
    // is busy: a C64 that begins a command meanwhile finds the drive there at its one look,
    // and then waits without a time-out until the drive lets go and looks. The sleep between
    // lets go, so that a C64 which waits for DATA without ATN (it sends to a drive it found
    // there) sees it let go and goes on.
    const bool busy = _p.session.busy();
    // True when a new ATN came during the work (one held all along is no command): DATA, if
    // held, is then kept as its answer.
    const auto busyWith = [&](const auto& work) {
        if (busy) {
            c.setLines(Line::Data, Line::Data);
            answered();
        }
        work();
        const bool atnCame = !_p.session.atnHeld() && c.getLines(Line::Atn).any();
        if (busy && !atnCame) {
            answered(unansweredFrom());
            c.setLines(Line::Data, Lines());
        }
        return atnCame;
    };
    const bool atnCame = busyWith([this] {
        _p.channels.load().dropFile();
        _p.deferred.run();
    });
    if (atnCame) return true;
    _p.platform.interrupts.enable();
    _p.platform.clock.idleWait(_p.timing.idleWaitUs);
    _p.bus.spin();
    bool goOn = true;
    busyWith([&] { goOn = _p.ui->poll() == 1; });
    return goOn;
}

void CommandLoop::leaveBusWhileAtnHeld() {
    // A real drive reacts to the falling edge of ATN. One held far past any command is no
    // command of ours: the idle turns go on, and the next edge is answered again.
    releaseLines();
    _p.session.leaveWhileAtnHeld();
    logWrite("Protocol::handleATN(): ATN held, leaving the bus until it is released\n");
}

bool CommandLoop::atnReleasedInTime() { return _p.cable->waitLines(Line::Atn, Lines()).met; }

bool CommandLoop::waitAtnReleased() {
    if (atnReleasedInTime()) return true;
    leaveBusWhileAtnHeld();
    return false;
}

void CommandLoop::handleATN() {
    _p.platform.interrupts.disable();
    ByteOutcome first = receiveFirstCommand();
    if (!first.delivered()) {
        if (first.kind() == ByteOutcome::Kind::kMissed) {
            reportMissed(_p.bus.missedNs() == 0);
            markCommandEnd(first);
        }
        // A byte that broke off may have been a TALK for this drive.
        if (!_p.session.atnHeld()) rescueTurnaround("a byte");
        return;
    }
    if (!handleAddress(first.value())) return;
    _p.cable->delay(1_us * _p.timing.commandPauseUs);
    ByteOutcome second = receiveCommandByte();
    if (second.kind() == ByteOutcome::Kind::kMissed) reportMissed(_p.bus.missedNs() == 0);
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
        _p.channels.loseAll("the PC missed a command from the C64 while it was open");
        if (second.kind() == ByteOutcome::Kind::kMissed) {
            markCommandEnd(second);
            // Not answered again: the C64 is still at the byte, waiting for its acknowledgement.
            releaseLines();
            waitAtnReleased();
        }
        return;
    }
    _p.platform.interrupts.enable();
    markCommandEnd(handleSecondary(first.value(), second.value()));
}

void CommandLoop::reportMissed(bool wholeCommand, const char* outcome) {
    _p.channels.load().loseName();
    _p.drive->status().set(DriveStatus::kReadError);
    _p.channels.loseAll(wholeCommand ? "the PC missed a command from the C64 while it was open"
                                 : "the PC missed a byte of a command from the C64 while it was open");
    char what[96] = "The PC missed a command from the C64 (it was away the whole time)";
    if (!wholeCommand)
        std::snprintf(what, sizeof what, "The PC missed a byte from the C64 (it looked away for %llu µs)",
                      static_cast<unsigned long long>(_p.bus.missedNs() / 1000));
    _p.ui->notify(std::string(what) + ": " + outcome);
}

bool CommandLoop::rescueTurnaround(const char* missed) {
    Cable& c = *_p.cable;
    const Lines lines = Lines::all();
    releaseLines();
    if (!waitAtnReleased()) return false;
    // The C64 in its turnaround holds DATA alone and waits; a talker of another device
    // would take CLOCK long before the drive gives up watching.
    const uint64_t start = c.nowNs().count();
    uint64_t steadySince = 0;
    for (;;) {
        const Lines now = c.getLines(lines);
        const uint64_t t = c.nowNs().count();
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

ByteOutcome CommandLoop::receiveCommandByte() {
    // The C64 holds ATN until its last command byte is in. Released before the drive is
    // ready for one, it gave up on the command (the drive answered too late, or missed a
    // byte): what it sends now is data for a device that it found there or not.
    if (!_p.cable->getLines(Line::Atn)) {
        _p.bus.missedWhole();
        return ByteOutcome::missed();
    }
    return _p.bus.receiveByte();
}

ByteOutcome CommandLoop::receiveFirstCommand() {
    Cable& c = *_p.cable;
    bool silent = !c.waitLines(Line::Clock, Lines()).met;
    showStatus('a');
    c.delay(1_us * _p.timing.commandPauseUs);
    ByteOutcome first = receiveCommandByte();
    if (!silent) return first;
    if (c.getLines(Line::Atn)) leaveBusWhileAtnHeld();
    return ByteOutcome::timedOut();
}

bool CommandLoop::handleAddress(uint8_t command) {
    if (busIsListen(command)) _listenSeen = true;
    if (command == kBusUnlisten) {
        // A KERNAL sends UNLISTEN after a LISTEN of its own, also when no device answered
        // that LISTEN (a SAVE sends its data all the same): one without a LISTEN before it
        // follows a LISTEN the drive missed, maybe the one with a file's data.
        if (!_listenSeen) _p.channels.loseAll("the PC missed a command from the C64 while it was open");
        _listenSeen = false;
    }
    if (busIsListen(command) || busIsTalk(command)) {
        showStatus(busIsListen(command) ? 'l' : 't');
        const bool ours = busDevice(command) == _p.drive->getDevice();
        _p.session.addressed(ours);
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

ByteOutcome CommandLoop::handleSecondary(uint8_t command, uint8_t secondary) {
    int sa = busSecondary(secondary);
    if (_unansweredNs > kAtnAnswerNs) {
        // A whole command of the C64's fits in such a stretch: it found no device there and
        // went on. Unless this command goes on with a file, that file's CLOSE may have gone
        // by, which neither SAVE nor BASIC's CLOSE reports: the drive cannot vouch for it.
        const bool goesOn = busIsListen(command) && (busKind(secondary) == kBusData || busKind(secondary) == kBusClose);
        _p.channels.loseWrites("the PC was away for " + std::to_string(_unansweredNs / 1000) +
                                   " µs, long enough to miss the C64's CLOSE",
                               goesOn ? sa : -1);
    }
    _unansweredNs = 0;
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

ByteOutcome CommandLoop::openChannel(int sa) {
    bool released = atnReleasedInTime();
    showStatus('A');
    showStatus('o');
    // The name is for the channel it opens; on 0 the load channel keeps it for the TALK
    // that follows.
    char name[kNameSize];
    name[0] = '\0';
    ByteOutcome end = handleLISTEN(sa, sa < ChannelTable::kCommandChannel ? name : nullptr);
    if (sa > 0 && sa < ChannelTable::kCommandChannel && end.last()) _p.channels.openNamed(sa, name, _heardNul);
    showStatus('O');
    return released ? end : ByteOutcome::timedOut();
}

ByteOutcome CommandLoop::closeChannel(int sa) {
    bool released = atnReleasedInTime();
    showStatus('A');
    showStatus('c');
    handleCLOSE(sa);
    showStatus('C');
    return released ? ByteOutcome::none() : ByteOutcome::timedOut();
}

ByteOutcome CommandLoop::dataChannel(uint8_t command, int sa) {
    showStatus('d');
    ByteOutcome end = ByteOutcome::none();
    if (busIsListen(command)) {
        bool released = atnReleasedInTime();
        showStatus('A');
        Channel* channel = _p.channels.at(sa);
        end = channel && channel->listens() ? listenTo(*channel, sa) : handleLISTEN(sa, nullptr);
        if (!released) end = ByteOutcome::timedOut();
    } else if (busIsTalk(command)) {
        end = turnAround(sa);
    }
    showStatus('D');
    return end;
}

ByteOutcome CommandLoop::turnAround(int sa, bool lost) {
    Cable& c = *_p.cable;
    releaseLines();
    bool released = atnReleasedInTime();
    showStatus('A');
    // A talker must not start while the C64 still holds ATN.
    if (!released) return ByteOutcome::timedOut();
    c.delay(1_us * _p.timing.commandPauseUs);
    c.setLines(Line::Data, Lines());
    c.setLines(Line::Clock, Line::Clock);
    c.delay(1_us * _p.timing.commandPauseUs);
    ByteOutcome end = lost ? ByteOutcome::none() : handleTALK(sa, _p.channels.load().name());
    c.delay(1_us * _p.timing.afterTalkUs);
    releaseLines();
    return end;
}

void CommandLoop::markCommandEnd(ByteOutcome end) {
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

ByteOutcome CommandLoop::receiveData(const std::function<void(uint8_t)>& take, size_t& count) {
    Cable& c = *_p.cable;
    count = 0;
    ByteOutcome b = ByteOutcome::none();
    while (!b.last()) {
        b = c.getLines(Line::Atn) ? ByteOutcome::atn() : _p.bus.receiveByte();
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

ByteOutcome CommandLoop::handleLISTEN(int sa, char* buffer) {
    if (sa == ChannelTable::kCommandChannel) return listenTo(_p.channels.command(), sa);
    int length = 0;
    size_t count = 0;
    _heardNul = false;
    ByteOutcome b = receiveData([&](uint8_t v) {
        if (buffer) appendByte(buffer, kNameSize, length, v);
        if (v == 0) _heardNul = true;
    }, count);
    // A file is not opened whose name broke off; the C64 learns of it only from the status.
    if (b.kind() == ByteOutcome::Kind::kMissed)
        reportMissed(false, sa == 0 ? kMissedOutcome
                                    : "the file it named was not opened, and what is written to it is lost — do it again");
    const bool whole = !b.stopsTransfer();
    if (sa == 0 && buffer && count > 0) _p.channels.load().takeName(buffer, whole, _heardNul);
    if (!whole) return b;
    if (sa == 0)
        logf("Protocol::handleLISTEN(): open -> '%s'\n", buffer ? _p.channels.load().name() : "<null>");
    else
        logf("Protocol::handleLISTEN(): secondary address %d -> '%s'\n", sa, buffer ? buffer : "<null>");
    return b;
}

ByteOutcome CommandLoop::listenTo(Channel& channel, int sa) {
    size_t count = 0;
    ByteOutcome b = receiveData([&](uint8_t v) { channel.listen(v); }, count);
    if (b.kind() == ByteOutcome::Kind::kMissed && sa == ChannelTable::kCommandChannel)
        reportMissed(false, "the command was not carried out — send it again");
    channel.endOfData(b, count);
    return b;
}

ByteOutcome CommandLoop::handleTALK(int sa, const char* name) {
    // A file still held from a TALK before this one, with no idle turn in between.
    _p.channels.load().dropFile();
    _p.bus.setTalkName(name);
    // Here, before the first byte after the turnaround, the C64 waits without a time-out.
    _p.deferred.run();
    if (sa == 0) return _p.channels.load().serve(name);
    Channel* channel = _p.channels.at(sa);
    return channel ? channel->talk() : ByteOutcome::none();
}

void CommandLoop::handleCLOSE(int sa) {
    logWrite("Protocol::handleCLOSE()\n");
    _p.channels.close(sa);
}
