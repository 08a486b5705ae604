// One byte at a time on the serial bus, as listener and as talker, and the status row that
// traces every step.

#include <algorithm>
#include <cstdio>
#include <string>

#include "fs/drive.h"
#include "link/bus_timing.h"
#include "link/cable.h"
#include "misc/log.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/status_row.h"
#include "protocol/protocol.h"
#include "protocol/user_interface.h"

namespace {

// Process-wide, like the screen row they write to.
int g_statusCursor = 0;
int g_spinnerIndex = 0;

// The C64's times are in link/bus_timing.h; these are the drive's own waits in microseconds.
constexpr uint32_t kQuietProofUs = kQuietProofNs / 1000;
constexpr uint32_t kEoiSilenceUs = kEoiSilenceNs / 1000;
// A wait for the other side to end what it began.
constexpr uint32_t kAfterAnswerUs = 1000;
// A C64 that gave up on a byte while the drive was away fails every byte of the name that
// follows, each after a listener's end-of-data wait, and then sends UNLISTEN: by this time
// for a name of 255.
constexpr uint32_t kGivenUpUs = 70'000;
// A listener that took a byte for the last one lets DATA go some 170 us after its
// acknowledgement; one that did not holds it until the drive offers the next byte.
constexpr uint32_t kLetGoUs = 300;
static_assert(kAfterAnswerUs * 1000 > util_palNs(kTeiCycles + kDmaStallCycles));
static_assert(kGivenUpUs * 1000ull > 255 * kTyeTypicalNs);

// No acknowledgement after bit 7: the C64 missed a phase of the byte, waits with its
// interrupts off for a bit that never comes, and hangs (unless it was switched off). Told
// once a transfer, which ends here.
std::string hangNotice(const ProtocolTiming& timing) {
    std::string text = "The C64 stopped answering in the middle of a byte and may hang";
    if (!timing.survivesSprites())
        text += ": sprites on its screen can cause this, and iecdrive --timing sprites avoids it";
    return text + " — reset the C64 and try again";
}

// The listener's check that it saw every phase of the talker's bits: each edge came after
// the look before the one that saw it, and no earlier than the talker's least time after
// the edge before; a gap between two looks as long as a phase may have hidden one.
class TalkerWatch {
public:
    explicit TalkerWatch(Cable& cable) : _c(cable) {}

    // After a wait that saw CLOCK asserted: a bit (or the wait for the first) has ended, the
    // set-up of the next one has begun.
    void clockAsserted() { edge(kBitValidMinNs, kBitSetupMinNs); }
    // After a wait that saw CLOCK released: the set-up has ended, the bit is valid.
    void clockReleased() { edge(kBitSetupMinNs, kBitValidMinNs); }

    // The longest the drive may have missed a phase for; 0 when it saw every one.
    uint64_t lateNs() const { return _lateNs; }
    uint64_t lastEdgeNs() const { return _edgeNs; }

private:
    // The phase the wait waited out, and the one it saw begin, last at least these.
    void edge(uint64_t endedMinNs, uint64_t nextMinNs) {
        // A whole phase of the kind the wait wanted can hide in a gap after which the lines
        // looked unchanged; in the gap before the change was seen, the one seen may be the
        // next of its kind, with a whole phase of the other kind before it.
        late(_c._blindNs, nextMinNs);
        late(_c._edgeNs, endedMinNs + nextMinNs);
        _edgeNs = _c._seenNs - _c._edgeNs;
        _c._quietUntilNs = _edgeNs + nextMinNs;
    }
    void late(uint64_t gapNs, uint64_t limitNs) {
        if (gapNs > limitNs && gapNs > _lateNs) _lateNs = gapNs;
    }

    Cable& _c;
    uint64_t _lateNs = 0;
    uint64_t _edgeNs = 0;
};

}  // namespace

void Protocol::showStatus(uint8_t ch) {
    _platform.statusRow.putCell(g_statusCursor, ch);
    g_statusCursor = (g_statusCursor + 1) % kStatusColumns;
}

void Protocol::spin() {
    static const char kSpinner[4] = {'|', '/', '-', '\\'};
    _platform.statusRow.putSpinner(g_statusCursor, static_cast<uint8_t>(kSpinner[g_spinnerIndex]));
    g_spinnerIndex = (g_spinnerIndex + 1) % 4;
}

// A timed-out wait ends either routine at once and leaves interrupts disabled; the main loop
// enables them at its next idle turn.
ByteOutcome Protocol::receiveByte() {
    Cable& c = *_cable;
    const Lines clock = Line::Clock;
    const Lines data = Line::Data;
    _platform.interrupts.disable();
    // Until the byte is in: a talker the drive fails may go on to its next byte.
    _session.byteAwaited();
    bool eoi = false;
    // Data comes without ATN. A C64 that sends no data byte after all releases CLOCK for its
    // UNLISTEN and then asserts ATN: what follows is a command, not a byte of ours.
    const bool dataPhase = !c.getLines(Line::Atn);
    if (c.waitLines(clock, Lines())) return ByteOutcome::timedOut();  // the talker is ready to send
    // From the ready-for-data on the talker keeps its own time, and the drive must see every
    // step of it.
    c.watch();
    c.setLines(data, Lines());  // this listener is ready for data
    TalkerWatch watch(c);
    if (c.waitLines(data, Lines())) return ByteOutcome::timedOut();  // every listener is
    bool silent = c.waitLinesFor(clock, clock, kEoiSilenceUs);
    if (dataPhase && c.getLines(Line::Atn)) {
        c.setLines(data, data);  // the answer to ATN
        _session.byteDone();
        return ByteOutcome::atn();
    }
    // A bit may have gone by unseen: no acknowledgement (the drive stops listening at once),
    // so that the talker reports an error rather than the drive acting on a wrong byte.
    const auto refuse = [&](uint64_t missedNs) {
        _platform.interrupts.enable();
        _missedNs = missedNs;
        logf("Protocol::receiveByte(): not looking for %llu us while the C64 sent a byte: not acknowledged\n",
             static_cast<unsigned long long>(_missedNs / 1000));
        return ByteOutcome::missed();
    };
    bool afterGap = false;
    if (silent) {
        // The talker signals end-of-data, or gave up on a byte that went by while the drive
        // was away. That one goes on to ATN soon, unless it has a long stream to fail; this
        // one waits without a time-out for the answer.
        uint64_t awayNs = c._blindNs;
        // A byte begun in a gap shorter than a whole byte is still on the wire when the
        // drive looks again: CLOCK is pulled again within a bit-valid phase. Looks that find
        // it released for longer prove the silence.
        while (awayNs >= kBitSetupMinNs && awayNs < kWholeByteMinNs) {
            if (!c.waitLinesFor(clock, clock, kQuietProofUs)) return refuse(awayNs);
            awayNs = c._blindNs;
        }
        if (awayNs >= kBitSetupMinNs) {
            if (!dataPhase || !c.waitLinesFor(Line::Atn, Line::Atn, kGivenUpUs)) {
                if (dataPhase) c.setLines(data, data);  // the answer to ATN
                return refuse(awayNs);
            }
            _missedNs = awayNs;
            afterGap = true;
        }
        eoi = true;
        showStatus('*');
        c.setLines(data, data);
        c.delayUs(_timing.eoiAckUs);
        c.setLines(data, Lines());
        c.watch();  // the talker waited for this answer
        // After a gap, a talker that gave up on its data may go on to ATN instead.
        if (c.waitAnyLine(dataPhase ? clock | Line::Atn : clock)) return ByteOutcome::timedOut();
        if (dataPhase && c._seenLines.has(Line::Atn)) {
            c.setLines(data, data);  // the answer to ATN
            return refuse(_missedNs);
        }
    }
    watch.clockAsserted();
    uint8_t samples = 0;
    for (int bit = 0; bit < 8 && !watch.lateNs(); ++bit) {
        if (c.waitLines(clock, Lines())) return ByteOutcome::timedOut();  // the bit is valid
        // DATA from the read that saw CLOCK released: the talker changes it only together
        // with taking CLOCK again.
        samples = static_cast<uint8_t>(samples | (c._seenLines.has(Line::Data) ? 1 : 0) << bit);
        watch.clockReleased();
        if (c.waitLines(clock, clock)) return ByteOutcome::timedOut();
        watch.clockAsserted();
    }
    const uint64_t ackLate = c.nowNs() - watch.lastEdgeNs();
    if (watch.lateNs() || ackLate > kFrameAckNs) return refuse(watch.lateNs() ? watch.lateNs() : ackLate);
    c.setLines(data, data);  // byte accepted
    const uint8_t value = static_cast<uint8_t>(~samples);  // a released line is a 1 bit
    showStatus(value);
    if (eoi) {
        c.setLines(clock, clock);
        c.setLines(data, data);
    }
    if (eoi || !dataPhase) {
        c.delayUs(_timing.byteGapUs);
        if (_timing.ackHoldUs > _timing.byteGapUs) {
            // CLOCK goes first, so that it is not held when the C64's next ATN comes.
            c.setLines(clock, Lines());
            c.delayUs(static_cast<uint16_t>(_timing.ackHoldUs - _timing.byteGapUs));
        }
    } else {
        // Between two data bytes DATA holds the talker, which waits without a time-out, so
        // the pause may be a sleep: the scheduler's turn for other work falls here rather
        // than inside the next byte, whose bits the drive must see within a bit-valid phase each.
        _platform.clock.idleWait(_timing.byteGapUs);
    }
    _platform.interrupts.enable();
    _session.byteDone();
    if (afterGap) return ByteOutcome::lastAfterGap(value);
    return eoi ? ByteOutcome::lastByte(value) : ByteOutcome::byte(value);
}

ByteOutcome Protocol::sendByte(uint8_t value, bool eoi) {
    Cable& c = *_cable;
    const Lines clock = Line::Clock;
    const Lines data = Line::Data;
    _platform.interrupts.disable();
    showStatus(value);
    // The listener waits for CLOCK without a time-out here, so this pause may be a sleep:
    // longer only costs speed, and a transfer then never spins for long, which real-time
    // scheduling would punish with a stall of some 50 ms every second.
    _platform.clock.idleWait(_timing.byteGapUs);
    const bool listenerHolds = c.getLines(data).any();
    const uint64_t offeredNs = c.watch();  // the listener's answer comes after this
    c.setLines(clock, Lines());                  // ready to send
    // sync: the byte waits for the listener's end-of-data answer (asked for, or the C64's
    // state unknown); it is then taken for the last. suspect: begun late enough to be taken
    // for the last, which the listener shows afterwards.
    bool sync = true, suspect = false;
    uint64_t lateNs = 0;
    if (listenerHolds) {
        if (c.waitLines(data, Lines())) return ByteOutcome::timedOut();  // the listener is ready for data
        const uint64_t edgeNs = c._seenNs - c._edgeNs;
        const uint64_t nowNs = c.nowNs();
        const uint64_t gapNs = std::max(c._blindNs, c._edgeNs);
        uint64_t deadlineNs = edgeNs + kStartBeforeGiveUpNs;
        // After a gap in the looks long enough to hide the ready-for-data and an answer after
        // it, the release seen may be the end of that answer.
        const bool maybeAnswer = gapNs >= kAnswerHiddenNs;
        if (maybeAnswer)
            deadlineNs = std::min(deadlineNs, std::max(edgeNs, offeredNs + kAnswerEndNs) + kStartAfterAnswerNs);
        sync = eoi || nowNs >= deadlineNs;
        suspect = !sync && (maybeAnswer || nowNs - edgeNs >= kStartInTimeNs);
        lateNs = std::max(gapNs, nowNs - edgeNs);  // for the user: how long the drive was away
        if (eoi) showStatus('e');
    } else {
        // A listener that is not busy between bytes gets every byte with the end-of-data
        // handshake.
        showStatus('=');
        showStatus('1');
    }
    if (sync) {
        ByteOutcome answer = awaitEndOfDataAnswer();
        if (answer.kind() != ByteOutcome::Kind::kNone) return answer;
    }
    bool cut = false;
    // The first cut of a transfer says how late the drive was (0 reads as none).
    const auto noteCut = [&] {
        cut = !eoi;
        if (cut && !_cutShortNs) _cutShortNs = std::max<uint64_t>(lateNs, 1);
    };
    // Known before the byte is on the wire, so that one that goes wrong after it is told too.
    if (sync && listenerHolds) noteCut();
    c.setLines(clock, clock);
    for (int bit = 0; bit < 8; ++bit) {
        if (bit > 0) c.delayUs(_timing.halfBitUs);
        else if (answeredInSetUp()) noteCut();
        if (c.getLines(data)) {
            showStatus('~');  // the listener gave up on this byte
            return ByteOutcome::abandoned();
        }
        c.setLines(data, (value >> bit) & 1 ? Lines() : data);
        c.setLines(clock, Lines());  // the bit is valid
        c.delayUs(_timing.halfBitUs);
        c.setLines(clock, clock);
        c.setLines(data, Lines());
    }
    c.delayUs(_timing.halfBitUs);
    // The listener acknowledges the byte. One that took it for the last soon lets DATA go
    // again and goes on with ATN, by which time a drive that slept through the
    // acknowledgement knows the byte arrived.
    if (c.waitAnyLine(data | Line::Atn)) {
        _app->notify(hangNotice(_timing));
        return ByteOutcome::timedOut();
    }
    const bool acknowledged = c._seenLines.has(Line::Data);
    _platform.interrupts.enable();
    if (sync || suspect) {
        // Also waited for after a last byte, lest the release be taken for the ready-for-data
        // of a byte to follow.
        if (acknowledged) c.waitLinesFor(data, Lines(), kLetGoUs);
        if (listenerHolds && !c.getLines(data)) noteCut();
    } else if (!acknowledged) {
        return ByteOutcome::atn();
    }
    if (cut) return ByteOutcome::cutShort(value);
    return sync ? ByteOutcome::lastByte(value) : ByteOutcome::byte(value);
}

ByteOutcome Protocol::awaitEndOfDataAnswer() {
    Cable& c = *_cable;
    const Lines data = Line::Data;
    showStatus('=');
    showStatus('2');
    for (;;) {
        // The answer begins (or the C64 gives up on the transfer with ATN)...
        if (c.waitAnyLine(data | Line::Atn)) return ByteOutcome::timedOut();
        if (c._seenLines.has(Line::Atn)) return ByteOutcome::atn();
        // ...and ends, and the C64 then waits one more timer period for the byte.
        if (c.waitLinesFor(data, Lines(), kAfterAnswerUs)) return ByteOutcome::timedOut();  // DATA held: no answer
        if (c.nowNs() - (c._seenNs - c._edgeNs) < kStartAfterAnswerNs) return ByteOutcome::none();
        // Too late for that period as well: the C64 gives up on the byte, asks for it again
        // and answers anew.
        showStatus('?');
    }
}

bool Protocol::answeredInSetUp() {
    Cable& c = *_cable;
    const uint64_t setupNs = _timing.firstBitSetupUs * 1000ull;
    bool answered = false;
    uint64_t end = c.nowNs() + setupNs;
    while (c.nowNs() < end) {
        if (!c.getLines(Line::Data)) continue;
        // The listener's end-of-data answer: its timer ran out just as the byte began, and it
        // takes this byte for the last. After the answer it looks for CLOCK held, which it
        // must find before bit 0: a whole set-up from its end.
        if (c.waitLinesFor(Line::Data, Lines(), kAfterAnswerUs)) return answered;  // no answer: the listener gave up
        answered = true;
        end = c.nowNs() + setupNs;
    }
    return answered;
}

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
    if (!_cutShortNs) return;
    char text[Protocol::kNameSize + 160];
    std::snprintf(text, sizeof text, "LOAD of %s cut short at byte %zu of %zu: the PC answered %llu µs late — load it again",
                  name, received, total, static_cast<unsigned long long>(_cutShortNs / 1000));
    _cutShortNs = 0;
    _drive->status().set(DriveStatus::kReadError);
    _app->notify(text);
}
