#pragma once

#include <cstdint>

#include "link/line_look.h"
#include "misc/time_count.h"
#include "protocol/byte_outcome.h"
#include "protocol/protocol_platform.h"
#include "protocol/protocol_timing.h"
#include "protocol/talker_phases.h"
#include "protocol/talker_start.h"

class BusSession;
class Cable;
class UserInterface;

// One byte at a time on the serial bus, as listener and as talker: the handshake, the status
// row that traces every step, and the drive's own lateness as far as it found out. A
// timed-out wait ends either byte at once and leaves interrupts disabled; the main loop
// enables them at its next idle turn.
class IecLink {
public:
    static constexpr int kStatusColumns = 64;

    IecLink(Cable& cable, UserInterface& app, const ProtocolPlatform& platform, const ProtocolTiming& timing,
            BusSession& session)
        : _cable(cable), _app(app), _platform(platform), _timing(timing), _session(session) {}

    // Listener: the byte, as the last one when the talker signalled end-of-data before it, or
    // why none came.
    ByteOutcome receiveByte();
    // Talker: the byte as the last one when the end-of-data handshake was made (asked for by
    // `eoi`, or forced by a listener that was not holding DATA), or why it did not get through.
    ByteOutcome sendByte(uint8_t value, bool eoi);

    // The status row: a process-wide cursor over the first kStatusColumns cells and a spinner.
    void showStatus(uint8_t ch);
    void spin();

    // How long the drive was not looking when it missed the last byte it refused (0: it was
    // away the whole time, or missed no byte).
    Nanoseconds missed() const { return _missed; }
    void forgetMissed() { _missed = Nanoseconds(); }
    // How late the drive began the first byte cut short since the last forgetCutShort() (0:
    // none was).
    Nanoseconds cutShort() const { return _cutShort; }
    void forgetCutShort() { _cutShort = Nanoseconds(); }

private:
    // Listener steps. The talker's end-of-data after `silence`, the wait that found CLOCK
    // released: kNone to go on with the bits, or why not.
    struct EndOfData {
        ByteOutcome end = ByteOutcome::none();
        Look pull;              // the wait that then saw the byte begin
        bool afterGap = false;  // answered after a gap a whole byte may have gone by in
    };
    EndOfData answerEndOfData(bool dataPhase, const Look& silence, Watch& watch);
    // The wait for CLOCK `asserted` and the check of the phase it saw begin.
    Look clockEdge(Lines asserted, TalkerPhase begun, Watch& watch, PhaseCheck& check);
    // The byte accepted: the acknowledgement and the pause after it.
    ByteOutcome acknowledge(uint8_t value, bool eoi, bool dataPhase, bool afterGap);
    // A bit may have gone by unseen: no acknowledgement (the drive stops listening at once),
    // so that the talker reports an error rather than the drive acting on a wrong byte.
    ByteOutcome refuse(Nanoseconds missed);

    // Talker steps. Waits for the listener's end-of-data answer and its end, answer after
    // answer, until the drive saw one end in time to begin the byte; kNone then, or why not
    // (ATN, a time-out).
    ByteOutcome awaitEndOfDataAnswer(Watch& watch);
    // The eight bits after the set-up; false when the listener gave up on the byte.
    bool sendBits(uint8_t value);
    // After bit 7: the listener's acknowledgement and what it tells of the byte.
    ByteOutcome awaitAcknowledgement(uint8_t value, bool eoi, bool listenerHolds, const TalkerStart& start,
                                     Watch& watch, bool cut);
    // The set-up before bit 0 of a byte sent without the end-of-data handshake; true when
    // the listener's end-of-data timer ran out in it and it answered.
    bool answeredInSetUp(Watch& watch);
    // A byte taken for the last though more were to follow (unless `eoi`): the first of a
    // transfer says how late the drive was. True when it was cut short.
    bool noteCut(bool eoi, Nanoseconds late);

    Cable& _cable;
    UserInterface& _app;
    ProtocolPlatform _platform;
    const ProtocolTiming& _timing;
    BusSession& _session;
    Nanoseconds _missed;
    Nanoseconds _cutShort;
};
