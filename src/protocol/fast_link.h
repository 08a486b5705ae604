#pragma once

#include <cstdint>

#include "link/bus_lines.h"
#include "misc/time_count.h"

class Cable;

// The bit transports of the fast loader, drive side. The C64's stub asks for each bit and
// the drive answers, with no time limit between them, so a drive that stalls only pauses
// the transfer. Every wait ends after a second without the C64's next step (the C64 was
// reset, or gave up), and a stock command from the C64 ends the fast mode at once.
//
// A, for a drive alone on the bus: each ATN edge asks for a bit; the drive puts it on DATA
// (pulled for a 1), then mirrors ATN on CLOCK (released while ATN is pulled).
// D, for a bus with another device, which would take ATN for a command: the drive pulls
// CLOCK for a 1 or DATA for a 0, the C64 pulls the other line, the drive lets go, the C64
// lets go.
class FastLink {
public:
    enum class Transport : uint8_t { kA, kD };
    enum class End : uint8_t {
        kOk,
        kStockCommand,  // the C64 pulled CLOCK under ATN itself, or ATN in transport D
        kSilent,        // no step from the C64 for a second
    };

    // Longer than the C64's stub ever takes for its next step, interrupts included.
    static constexpr Nanoseconds kSilence{1'000'000'000};
    // A KERNAL pulls CLOCK within microseconds of its ATN; the stub's hello never does.
    static constexpr Nanoseconds kHello{100'000};

    explicit FastLink(Cable& cable) : _cable(cable) {}

    // With ATN pulled and CLOCK released: the stub's hello, answered, or the stock command
    // it turned out to be. DATA pulled beside ATN is another device's hardware answer:
    // transport D then, else A.
    End hello();
    Transport transport() const { return _transport; }

    End sendByte(uint8_t value);
    // The C64's answer to a block: true for ACK.
    End receiveAnswer(bool& ack);
    // Every line let go: back to the stock protocol.
    void leave();
    // After the last answer: in transport A the C64 takes the drive's last CLOCK edge with
    // nothing to tell that it did, so CLOCK stays until it has surely been seen (the C64's
    // interrupt is the longest it can look away) or a command begins; then leave().
    void finish();
    static constexpr Nanoseconds kLinger{20'000'000};

private:
    End sendBitA(bool one);
    End sendBitD(bool one);
    // Until the lines of mask are as in `asserted`, with the rules above; `seen` gets the
    // lines of the read that found them.
    End waitFor(Lines mask, Lines asserted);
    template <typename Ready>
    End waitUntil(Ready ready, Lines& seen);
    static constexpr unsigned kReadsPerClock = 16;
    void setClock(bool pulled);
    void setData(bool pulled);

    Cable& _cable;
    Transport _transport = Transport::kA;
    bool _atnPulled = false;  // A: the level of ATN the drive answered last
    bool _holdingClock = false;
    bool _holdingData = false;  // A: DATA as the drive last wrote it
};
