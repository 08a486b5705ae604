#pragma once

#include <cstdint>

// What became of one byte on the bus, as the byte routines and the transfers built on them
// report it. Callers branch on kind(); whether the transfer goes on is decided in one place,
// stopsTransfer(), so that a new kind is handled everywhere by adding it there.
class ByteOutcome {
public:
    enum class Kind : uint8_t {
        kNone,       // no byte crossed the bus (an empty transfer)
        kByte,       // a byte crossed the bus
        kLastByte,   // a byte with the end-of-data handshake
        // A byte with the end-of-data handshake that the drive answered after it had looked
        // away long enough for a byte to go by unseen before it. A talker that gave up on such
        // a byte in a name or a command would have gone on to ATN by then, so there it is the
        // last; one sending a long stream (a SAVE) may still be failing its other bytes.
        kLastAfterGap,
        // A byte the listener took for the last one, though more were to follow: the
        // talking drive began it too late. A C64 may still read on (a LOAD takes the two
        // bytes of its address before it looks), each byte then with the handshake.
        kCutShort,
        kAbandoned,  // the listener asserted DATA in the middle of the byte; the next may follow
        kTimedOut,   // a one-second wait passed its limit
        kAtn,        // ATN was asserted where data was expected
        // The listening drive was not looking while a bit went by; it did not acknowledge
        // the byte, so that the talker reports an error instead of the drive acting on it.
        kMissed,
    };

    static constexpr ByteOutcome none() { return ByteOutcome(Kind::kNone); }
    static constexpr ByteOutcome byte(uint8_t value) { return ByteOutcome(Kind::kByte, value); }
    static constexpr ByteOutcome lastByte(uint8_t value) { return ByteOutcome(Kind::kLastByte, value); }
    static constexpr ByteOutcome lastAfterGap(uint8_t value) { return ByteOutcome(Kind::kLastAfterGap, value); }
    static constexpr ByteOutcome cutShort(uint8_t value) { return ByteOutcome(Kind::kCutShort, value); }
    static constexpr ByteOutcome abandoned() { return ByteOutcome(Kind::kAbandoned); }
    static constexpr ByteOutcome timedOut() { return ByteOutcome(Kind::kTimedOut); }
    static constexpr ByteOutcome atn() { return ByteOutcome(Kind::kAtn); }
    static constexpr ByteOutcome missed() { return ByteOutcome(Kind::kMissed); }

    constexpr Kind kind() const { return _kind; }
    // The byte that crossed the bus; 0 unless delivered().
    constexpr uint8_t value() const { return _value; }
    constexpr bool delivered() const {
        return _kind == Kind::kByte || last() || _kind == Kind::kCutShort;
    }
    constexpr bool last() const { return _kind == Kind::kLastByte || _kind == Kind::kLastAfterGap; }

    // True when no further byte of this transfer may follow.
    constexpr bool stopsTransfer() const {
        switch (_kind) {
        case Kind::kNone:
        case Kind::kByte:
        case Kind::kLastByte:
        case Kind::kLastAfterGap:
        case Kind::kCutShort:
        case Kind::kAbandoned:
            return false;
        case Kind::kTimedOut:
        case Kind::kAtn:
        case Kind::kMissed:
            return true;
        }
        return true;
    }

    constexpr bool operator==(const ByteOutcome&) const = default;

private:
    constexpr explicit ByteOutcome(Kind kind, uint8_t value = 0) : _kind(kind), _value(value) {}

    Kind _kind;
    uint8_t _value;
};
