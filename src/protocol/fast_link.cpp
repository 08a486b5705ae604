#include "protocol/fast_link.h"

#include "link/cable.h"

template <typename Ready>
FastLink::End FastLink::waitUntil(Ready ready, Lines& seen) {
    // The clock is read only every kReadsPerClock reads, from the first that waits on: a
    // read of it costs as much as a line read, and the answer should follow the C64's edge
    // at once.
    Nanoseconds start{};
    for (unsigned reads = 0;; ++reads) {
        seen = _cable.getLines(Lines::all());
        if (ready(seen)) return End::kOk;
        // A: CLOCK pulled under ATN while the drive lets go of it is the C64's own, a KERNAL
        // beginning a command. D: the stub never touches ATN.
        const bool stock = _transport == Transport::kA
                               ? seen.has(Line::Atn) && seen.has(Line::Clock) && !_holdingClock
                               : seen.has(Line::Atn);
        if (stock) return End::kStockCommand;
        if (reads % kReadsPerClock == 0) {
            const Nanoseconds now = _cable.nowNs();
            if (reads == 0) start = now;
            else if (now - start >= kSilence) return End::kSilent;
        }
    }
}

FastLink::End FastLink::waitFor(Lines mask, Lines asserted) {
    Lines seen;
    return waitUntil([mask, asserted](Lines lines) { return (lines & mask) == asserted; }, seen);
}

void FastLink::setData(bool pulled) {
    _holdingData = pulled;
    _cable.setLines(Line::Data, pulled ? Lines(Line::Data) : Lines());
}

void FastLink::setClock(bool pulled) {
    _holdingClock = pulled;
    _cable.setLines(Line::Clock, pulled ? Lines(Line::Clock) : Lines());
}

FastLink::End FastLink::hello() {
    _transport = Transport::kA;
    // DATA held by the idle work is no other device's answer.
    leave();
    const Nanoseconds start = _cable.nowNs();
    Lines lines;
    do {
        lines = _cable.getLines(Lines::all());
        if (lines.has(Line::Clock) || !lines.has(Line::Atn)) return End::kStockCommand;
    } while (_cable.nowNs() - start < kHello);
    const bool otherDevice = lines.has(Line::Data);
    setClock(true);
    if (otherDevice) {
        // ATN let go, then DATA by the other device; the first bit lets go of CLOCK. ATN
        // is the hello's until then.
        const Nanoseconds since = _cable.nowNs();
        for (;;) {
            lines = _cable.getLines(Lines::all());
            if (!lines.has(Line::Atn) && !lines.has(Line::Data)) break;
            if (_cable.nowNs() - since >= kSilence) return End::kSilent;
        }
        _transport = Transport::kD;
        return End::kOk;
    }
    if (End end = waitFor(Line::Atn, Lines()); end != End::kOk) return end;
    // The answer to ATN let go: DATA, for the stub to see before its first strobe.
    _atnPulled = false;
    setData(true);
    return End::kOk;
}

FastLink::End FastLink::sendBitA(bool one) {
    // The next edge: ATN the other way. While ATN is pulled the drive's CLOCK is released.
    if (End end = waitFor(Line::Atn, _atnPulled ? Lines() : Lines(Line::Atn)); end != End::kOk) return end;
    _atnPulled = !_atnPulled;
    // DATA written only when it changes: CLOCK follows it the sooner.
    if (_holdingData != one) setData(one);
    setClock(!_atnPulled);
    return End::kOk;
}

FastLink::End FastLink::sendBitD(bool one) {
    const Line mine = one ? Line::Clock : Line::Data;
    const Line theirs = one ? Line::Data : Line::Clock;
    _cable.setLines(Line::Clock | Line::Data, mine);
    _holdingClock = one;
    if (End end = waitFor(Lines(theirs), theirs); end != End::kOk) return end;
    _cable.setLines(Line::Clock | Line::Data, Lines());
    _holdingClock = false;
    return waitFor(Lines(theirs), Lines());
}

FastLink::End FastLink::sendByte(uint8_t value) {
    for (int bit = 0; bit < 8; ++bit) {
        const bool one = (value >> bit) & 1;
        const End end = _transport == Transport::kA ? sendBitA(one) : sendBitD(one);
        if (end != End::kOk) return end;
    }
    return End::kOk;
}

FastLink::End FastLink::receiveAnswer(bool& ack) {
    if (_transport == Transport::kA) {
        // The answer comes on DATA with an ATN edge (pulled: NAK); a second edge lets go.
        if (End end = waitFor(Line::Atn, Line::Atn); end != End::kOk) return end;
        _atnPulled = true;
        setData(false);
        ack = !_cable.getLines(Line::Data);
        setClock(false);
        if (End end = waitFor(Line::Atn | Line::Data, Lines()); end != End::kOk) return end;
        _atnPulled = false;
        setClock(true);
        return End::kOk;
    }
    // D: the C64 pulls CLOCK for ACK or DATA for NAK; the drive pulls the other line, and
    // once the C64 let go, moves to the C64's line in one write: a bit the C64 takes as
    // usual, so that it cannot miss the drive letting go of the first.
    Lines seen;
    const End end = waitUntil([](Lines lines) {
        const Lines pair = lines & (Line::Clock | Line::Data);
        return pair == Line::Clock || pair == Line::Data;
    }, seen);
    if (end != End::kOk) return end;
    ack = seen.has(Line::Clock);
    const Line theirs = ack ? Line::Clock : Line::Data;
    const Line other = ack ? Line::Data : Line::Clock;
    _cable.setLines(Line::Clock | Line::Data, other);
    _holdingClock = !ack;
    if (End e = waitFor(Lines(theirs), Lines()); e != End::kOk) return e;
    _cable.setLines(Line::Clock | Line::Data, theirs);
    _holdingClock = ack;
    if (End e = waitFor(Lines(other), other); e != End::kOk) return e;
    _cable.setLines(Line::Clock | Line::Data, Lines());
    _holdingClock = false;
    return waitFor(Lines(other), Lines());
}

void FastLink::leave() {
    _cable.setLines(Line::Clock | Line::Data, Lines());
    _holdingClock = false;
    _holdingData = false;
}

void FastLink::finish() {
    if (_transport == Transport::kA) {
        const Nanoseconds start = _cable.nowNs();
        while (!_cable.getLines(Line::Atn) && _cable.nowNs() - start < kLinger) {
        }
    }
    leave();
}
