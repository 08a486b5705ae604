#include "protocol/iec_link.h"

#include <algorithm>
#include <string>

#include "link/bus_timing.h"
#include "link/cable.h"
#include "misc/log.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/status_row.h"
#include "protocol/bus_session.h"
#include "protocol/eoi_silence.h"
#include "protocol/user_interface.h"

namespace {

using namespace time_literals;

constexpr Lines kClock = Line::Clock;
constexpr Lines kData = Line::Data;
constexpr Lines kAtn = Line::Atn;

// Process-wide, like the screen row they write to.
int g_statusCursor = 0;
int g_spinnerIndex = 0;

// The C64's times are in link/bus_timing.h; these are the drive's own waits.
constexpr Nanoseconds kQuietProof(kQuietProofNs);
constexpr Nanoseconds kEoiSilence(kEoiSilenceNs);
// A wait for the other side to end what it began.
constexpr Nanoseconds kAfterAnswer = 1_ms;
// A C64 that gave up on a byte while the drive was away fails every byte of the name that
// follows, each after a listener's end-of-data wait, and then sends UNLISTEN: by this time
// for a name of 255.
constexpr Nanoseconds kGivenUp = 70_ms;
// A listener that took a byte for the last one lets DATA go some 170 us after its
// acknowledgement; one that did not holds it until the drive offers the next byte.
constexpr Nanoseconds kLetGo = 300_us;
static_assert(kAfterAnswer > Nanoseconds(util_palNs(kTeiCycles + kDmaStallCycles)));
static_assert(kGivenUp > Nanoseconds(255 * kTyeTypicalNs));

// No acknowledgement after bit 7: the C64 missed a phase of the byte, waits with its
// interrupts off for a bit that never comes, and hangs (unless it was switched off). Told
// once a transfer, which ends here.
std::string hangNotice(const ProtocolTiming& timing) {
    std::string text = "The C64 stopped answering in the middle of a byte and may hang";
    if (!timing.survivesSprites())
        text += ": sprites on its screen can cause this, and iecdrive --timing sprites avoids it";
    return text + " — reset the C64 and try again";
}

Nanoseconds us(uint16_t count) { return 1_us * count; }

}  // namespace

void IecLink::showStatus(uint8_t ch) {
    _platform.statusRow.putCell(g_statusCursor, ch);
    g_statusCursor = (g_statusCursor + 1) % kStatusColumns;
}

void IecLink::spin() {
    static const char kSpinner[4] = {'|', '/', '-', '\\'};
    _platform.statusRow.putSpinner(g_statusCursor, static_cast<uint8_t>(kSpinner[g_spinnerIndex]));
    g_spinnerIndex = (g_spinnerIndex + 1) % 4;
}

ByteOutcome IecLink::receiveByte() {
    _platform.interrupts.disable();
    // Until the byte is in: a talker the drive fails may go on to its next byte.
    _session.byteAwaited();
    // Data comes without ATN. A C64 that sends no data byte after all releases CLOCK for its
    // UNLISTEN and then asserts ATN: what follows is a command, not a byte of ours.
    const bool dataPhase = !_cable.getLines(kAtn);
    if (!_cable.waitLines(kClock, Lines()).met) return ByteOutcome::timedOut();  // the talker is ready to send
    // From the ready-for-data on the talker keeps its own time, and the drive must see every
    // step of it.
    Watch watch = _cable.watch();
    _cable.setLines(kData, Lines());  // this listener is ready for data
    // Every listener is ready.
    const Look ready = _cable.waitLines(kData, Lines(), Cable::kWaitLimit, watch);
    if (!ready.met) return ByteOutcome::timedOut();
    // The talker may begin as soon as DATA is released: a stall before the look that found it
    // so belongs to the silence, where it may hide a whole byte the talker gave up on.
    watch.lookedFrom = ready.changedAfter();
    // The talker pulls CLOCK for the byte, or stays silent for end-of-data.
    Look pull = _cable.waitLines(kClock, kClock, kEoiSilence, watch);
    if (dataPhase && _cable.getLines(kAtn)) {
        _cable.setLines(kData, kData);  // the answer to ATN
        _session.byteDone();
        return ByteOutcome::atn();
    }
    const bool eoi = !pull.met;
    bool afterGap = false;
    if (eoi) {
        const EndOfData answered = answerEndOfData(dataPhase, pull, watch);
        if (answered.end != ByteOutcome::none()) return answered.end;
        pull = answered.pull;
        afterGap = answered.afterGap;
    }
    PhaseCheck check = checkListener(PhaseCheck(), pull, TalkerPhase::kSetUp);
    watch.quietUntil = check.quietUntil;
    uint8_t samples = 0;
    for (int bit = 0; bit < 8 && check.late == Nanoseconds(); ++bit) {
        const Look valid = clockEdge(Lines(), TalkerPhase::kValid, watch, check);
        if (!valid.met) return ByteOutcome::timedOut();
        // DATA from the read that saw CLOCK released: the talker changes it only together
        // with taking CLOCK again.
        samples = static_cast<uint8_t>(samples | (valid.lines.has(Line::Data) ? 1 : 0) << bit);
        if (!clockEdge(kClock, TalkerPhase::kSetUp, watch, check).met) return ByteOutcome::timedOut();
    }
    const Nanoseconds missed = missedFor(check, _cable.nowNs());
    if (missed != Nanoseconds()) return refuse(missed);
    return acknowledge(static_cast<uint8_t>(~samples), eoi, dataPhase, afterGap);  // a released line is a 1 bit
}

Look IecLink::clockEdge(Lines asserted, TalkerPhase begun, Watch& watch, PhaseCheck& check) {
    const Look edge = _cable.waitLines(kClock, asserted, Cable::kWaitLimit, watch);
    if (edge.met) {
        check = checkListener(check, edge, begun);
        watch.quietUntil = check.quietUntil;
    }
    return edge;
}

IecLink::EndOfData IecLink::answerEndOfData(bool dataPhase, const Look& silence, Watch& watch) {
    // The talker signals end-of-data, or gave up on a byte that went by while the drive was
    // away. That one goes on to ATN soon, unless it has a long stream to fail; this one waits
    // without a time-out for the answer.
    EndOfData answered;
    Nanoseconds away = silence.blindFor;
    // A byte begun in the gap is still on the wire when the drive looks again: CLOCK is
    // pulled again within a bit-valid phase.
    while (judgeSilence(away) == Silence::kUnproven) {
        const Look proof = _cable.waitLines(kClock, kClock, kQuietProof, watch);
        if (proof.met) return {refuse(away), Look(), false};
        away = proof.blindFor;
    }
    if (judgeSilence(away) == Silence::kAfterGap) {
        // A talker that gave up on the byte goes on to ATN.
        if (!dataPhase || _cable.waitLines(kAtn, kAtn, kGivenUp, watch).met) {
            if (dataPhase) _cable.setLines(kData, kData);  // the answer to ATN
            return {refuse(away), Look(), false};
        }
        _missed = away;
        answered.afterGap = true;
    }
    showStatus('*');
    _cable.setLines(kData, kData);
    _cable.delay(us(_timing.eoiAckUs));
    _cable.setLines(kData, Lines());
    watch = _cable.watch();  // the talker waited for this answer
    // After a gap, a talker that gave up on its data may go on to ATN instead.
    answered.pull = _cable.waitAnyLine(dataPhase ? kClock | kAtn : kClock, Cable::kWaitLimit, watch);
    if (!answered.pull.met) return {ByteOutcome::timedOut(), Look(), false};
    if (dataPhase && answered.pull.lines.has(Line::Atn)) {
        _cable.setLines(kData, kData);  // the answer to ATN
        return {refuse(_missed), Look(), false};
    }
    return answered;
}

ByteOutcome IecLink::refuse(Nanoseconds missed) {
    _platform.interrupts.enable();
    _missed = missed;
    logf("Protocol::receiveByte(): not looking for %llu us while the C64 sent a byte: not acknowledged\n",
         static_cast<unsigned long long>(_missed / 1_us));
    return ByteOutcome::missed();
}

ByteOutcome IecLink::acknowledge(uint8_t value, bool eoi, bool dataPhase, bool afterGap) {
    _cable.setLines(kData, kData);  // byte accepted
    showStatus(value);
    if (eoi) {
        _cable.setLines(kClock, kClock);
        _cable.setLines(kData, kData);
    }
    if (eoi || !dataPhase) {
        _cable.delay(us(_timing.byteGapUs));
        if (_timing.ackHoldUs > _timing.byteGapUs) {
            // CLOCK goes first, so that it is not held when the C64's next ATN comes.
            _cable.setLines(kClock, Lines());
            _cable.delay(us(static_cast<uint16_t>(_timing.ackHoldUs - _timing.byteGapUs)));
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

ByteOutcome IecLink::sendByte(uint8_t value, bool eoi) {
    _platform.interrupts.disable();
    showStatus(value);
    // The listener waits for CLOCK without a time-out here, so this pause may be a sleep:
    // longer only costs speed, and a transfer then never spins for long, which real-time
    // scheduling would punish with a stall of some 50 ms every second.
    _platform.clock.idleWait(_timing.byteGapUs);
    const bool listenerHolds = _cable.getLines(kData).any();
    Watch watch = _cable.watch();  // the listener's answer comes after this
    const Nanoseconds offeredAt = watch.lookedFrom;
    _cable.setLines(kClock, Lines());  // ready to send
    TalkerStart start;
    if (listenerHolds) {
        const Look ready = _cable.waitLines(kData, Lines(), Cable::kWaitLimit, watch);
        if (!ready.met) return ByteOutcome::timedOut();  // the listener is ready for data
        start = planTalkerStart(ready, offeredAt, _cable.nowNs(), eoi);
        if (eoi) showStatus('e');
    } else {
        // A listener that is not busy between bytes gets every byte with the end-of-data
        // handshake.
        showStatus('=');
        showStatus('1');
    }
    if (start.sync) {
        const ByteOutcome answer = awaitEndOfDataAnswer(watch);
        if (answer != ByteOutcome::none()) return answer;
    }
    // Known before the byte is on the wire, so that one that goes wrong after it is told too.
    bool cut = start.sync && listenerHolds && noteCut(eoi, start.late);
    _cable.setLines(kClock, kClock);
    if (answeredInSetUp(watch)) cut = noteCut(eoi, start.late);
    if (!sendBits(value)) return ByteOutcome::abandoned();
    return awaitAcknowledgement(value, eoi, listenerHolds, start, watch, cut);
}

bool IecLink::sendBits(uint8_t value) {
    for (int bit = 0; bit < 8; ++bit) {
        if (bit > 0) _cable.delay(us(_timing.halfBitUs));
        if (_cable.getLines(kData)) {
            showStatus('~');  // the listener gave up on this byte
            return false;
        }
        _cable.setLines(kData, (value >> bit) & 1 ? Lines() : kData);
        _cable.setLines(kClock, Lines());  // the bit is valid
        _cable.delay(us(_timing.halfBitUs));
        _cable.setLines(kClock, kClock);
        _cable.setLines(kData, Lines());
    }
    return true;
}

ByteOutcome IecLink::awaitAcknowledgement(uint8_t value, bool eoi, bool listenerHolds, const TalkerStart& start,
                                          Watch& watch, bool cut) {
    _cable.delay(us(_timing.halfBitUs));
    // The listener acknowledges the byte. One that took it for the last soon lets DATA go
    // again and goes on with ATN, by which time a drive that slept through the
    // acknowledgement knows the byte arrived.
    const Look ack = _cable.waitAnyLine(kData | kAtn, Cable::kWaitLimit, watch);
    if (!ack.met) {
        _app.notify(hangNotice(_timing));
        return ByteOutcome::timedOut();
    }
    const bool acknowledged = ack.lines.has(Line::Data);
    _platform.interrupts.enable();
    if (start.sync || start.suspect) {
        // Also waited for after a last byte, lest the release be taken for the ready-for-data
        // of a byte to follow.
        if (acknowledged) _cable.waitLines(kData, Lines(), kLetGo, watch);
        if (listenerHolds && !_cable.getLines(kData)) cut = noteCut(eoi, start.late);
    } else if (!acknowledged) {
        return ByteOutcome::atn();
    }
    if (cut) return ByteOutcome::cutShort(value);
    return start.sync ? ByteOutcome::lastByte(value) : ByteOutcome::byte(value);
}

bool IecLink::noteCut(bool eoi, Nanoseconds late) {
    if (eoi) return false;
    if (_cutShort == Nanoseconds()) _cutShort = std::max(late, 1_ns);  // 0 reads as none
    return true;
}

ByteOutcome IecLink::awaitEndOfDataAnswer(Watch& watch) {
    showStatus('=');
    showStatus('2');
    for (;;) {
        // The answer begins (or the C64 gives up on the transfer with ATN)...
        const Look began = _cable.waitAnyLine(kData | kAtn, Cable::kWaitLimit, watch);
        if (!began.met) return ByteOutcome::timedOut();
        if (began.lines.has(Line::Atn)) return ByteOutcome::atn();
        // ...and ends, and the C64 then waits one more timer period for the byte.
        const Look ended = _cable.waitLines(kData, Lines(), kAfterAnswer, watch);
        if (!ended.met) return ByteOutcome::timedOut();  // DATA held: no answer
        if (startsAfterAnswerInTime(ended, _cable.nowNs())) return ByteOutcome::none();
        // Too late for that period as well: the C64 gives up on the byte, asks for it again
        // and answers anew.
        showStatus('?');
    }
}

bool IecLink::answeredInSetUp(Watch& watch) {
    const Nanoseconds setUp = us(_timing.firstBitSetupUs);
    bool answered = false;
    Nanoseconds end = _cable.nowNs() + setUp;
    while (_cable.nowNs() < end) {
        if (!_cable.getLines(kData)) continue;
        // The listener's end-of-data answer: its timer ran out just as the byte began, and it
        // takes this byte for the last. After the answer it looks for CLOCK held, which it
        // must find before bit 0: a whole set-up from its end.
        // No answer: the listener gave up.
        if (!_cable.waitLines(kData, Lines(), kAfterAnswer, watch).met) return answered;
        answered = true;
        end = _cable.nowNs() + setUp;
    }
    return answered;
}
