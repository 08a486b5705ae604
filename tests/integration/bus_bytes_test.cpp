// The drive's two byte routines against scripted peers on the simulated bus, and the status
// row's cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bus_support.h"
#include "image_support.h"
#include "link/bus_timing.h"
#include "link/parallel_cable.h"
#include "platform/interrupts.h"
#include "sim/sim_actor.h"

using namespace time_literals;

namespace {

// A talker that offers its bytes, waiting gap after the listener's ready-for-data before it
// takes CLOCK; past a millisecond it first waits for the listener's end-of-data answer. As the
// C64 sending commands it holds ATN throughout and atnHold beyond the last byte.
class ScriptedTalker : public SimActor {
public:
    ScriptedTalker(SimBus& bus, std::vector<uint8_t> values, Nanoseconds gap, bool underAtn = false,
                   Nanoseconds atnHold = 0_ns)
        : SimActor(bus, 1_us), _values(std::move(values)), _gap(gap), _atn(underAtn ? Lines(Line::Atn) : Lines()),
          _atnHold(atnHold) {
        restart(talk());
    }
    Nanoseconds answer;  // how long the listener held DATA as its EOI answer
    bool acknowledged = false;
    Nanoseconds acknowledgedAt;  // when the last byte was

private:
    void drive(Lines lines) { setOutputs(_atn | lines); }
    SimTask<void> talk() {
        drive(Line::Clock);
        for (uint8_t value : _values) {
            co_await after(50_us);
            drive(Lines());  // ready to send
            co_await until(Line::Data, Lines());
            if (_gap > 1000_us) {
                co_await until(Line::Data, Line::Data, _gap);
                Nanoseconds pulled = now();
                co_await until(Line::Data, Lines());
                answer = now() - pulled;
            } else {
                co_await after(_gap);
            }
            drive(Line::Clock);
            for (int bit = 0; bit < 8; ++bit) {
                co_await after(60_us);
                Lines data = (value >> bit) & 1 ? Lines() : Lines(Line::Data);
                drive(data);
                co_await after(10_us);
                drive(data);  // CLOCK released: the bit is valid
                co_await after(60_us);
                drive(Line::Clock);
            }
            acknowledged = co_await until(Line::Data, Line::Data, 1000_us);
            acknowledgedAt = now();
        }
        co_await after(_atnHold);
        _atn = Lines();
        drive(Line::Clock);
    }
    std::vector<uint8_t> _values;
    Nanoseconds _gap;
    Lines _atn;
    Nanoseconds _atnHold;
};

// A listener that takes one byte, holding DATA before it or not, and answers end-of-data.
class ScriptedListener : public SimActor {
public:
    ScriptedListener(SimBus& bus, bool holdsData) : SimActor(bus, 2_us) {
        if (holdsData) setOutputs(Line::Data);
        restart(listen());
    }
    int value = -1;
    bool eoi = false;

private:
    SimTask<void> listen() {
        co_await until(Line::Clock, Lines());  // ready to send
        co_await after(30_us);
        setOutputs(Lines());  // ready for data
        if (!co_await until(Line::Clock, Line::Clock, Nanoseconds(kTyeTypicalNs))) {
            eoi = true;
            setOutputs(Line::Data);
            co_await after(85_us);
            setOutputs(Lines());
            co_await until(Line::Clock, Line::Clock);
        }
        int v = co_await listenBits();
        setOutputs(Line::Data);
        value = v;
    }
};

class BusBytes : public ::testing::Test {
protected:
    BusBytes() : protocol(*rig.program.protocol), cable(*rig.program.cable) {
        // The drive as a listener stands: DATA held, CLOCK released.
        cable.setLines(Line::Data | Line::Clock, Line::Data);
        rig.c64().reset();
        rig.c64().vanishAt(rig.now());  // off the bus: only the scripted peer talks
        rig.virtualClock->advance(1_us);
        rig.statusRow.clear();
    }
    // The drive as a talker stands after the turnaround: CLOCK held, DATA released.
    void becomeTalker() { cable.setLines(Line::Data | Line::Clock, Line::Clock); }

    BusRig rig;
    Protocol& protocol;
    Cable& cable;
};

TEST_F(BusBytes, ReceivingAPlainByte) {
    ScriptedTalker talker(rig.bus(), {0x5a}, 40_us);
    EXPECT_EQ(protocol.receiveByte(), ByteOutcome::byte(0x5a));
    EXPECT_EQ(rig.statusRow.written(), "Z");  // the byte as stored, after its complement
    rig.virtualClock->advance(1000_us);
    EXPECT_TRUE(talker.acknowledged);
}

TEST_F(BusBytes, ReceivingTheLastByte) {
    ScriptedTalker talker(rig.bus(), {0x24}, 3000_us);
    EXPECT_EQ(protocol.receiveByte(), ByteOutcome::lastByte('$'));
    EXPECT_EQ(rig.statusRow.written(), "*$");
    // Long enough for a C64 whose CPU the VIC-II stops between its looks.
    EXPECT_GE(talker.answer, 140_us);
    EXPECT_LT(talker.answer, 160_us);
    // The acknowledgement too, for the same C64; then the drive still holds DATA, and CLOCK,
    // which it took with the acknowledgement, no longer: the C64's next ATN must not find it held.
    EXPECT_TRUE(talker.acknowledged);
    EXPECT_GE(rig.now() - talker.acknowledgedAt, 140_us);
    EXPECT_EQ(rig.bus().outputs(0) & (Line::Clock | Line::Data), Line::Data);
}

TEST_F(BusBytes, ATalkerThatNeverSendsTimesOut) {
    // Someone holds CLOCK for ever.
    LinePulseDevice stuck(rig.bus(), {{rig.now(), Line::Clock, Nanoseconds::never()}});
    Nanoseconds start = rig.now();
    EXPECT_EQ(protocol.receiveByte(), ByteOutcome::timedOut());
    EXPECT_GE(rig.now() - start, 1_s);
}

TEST_F(BusBytes, Sending) {
    const struct {
        const char* what;
        bool listenerHoldsData;
        bool eoi;
        uint8_t value;
        ByteOutcome result;
        std::string status;
    } cases[] = {
        {"the last byte to a listener holding DATA", true, true, 0xc3, ByteOutcome::lastByte(0xc3), "\xC3" "e=2"},
        {"a plain byte", true, false, 0x01, ByteOutcome::byte(0x01), "\x01"},
        // A listener not holding DATA still gets the end-of-data handshake.
        {"to a listener not holding DATA", false, false, 0x41, ByteOutcome::lastByte(0x41), "A=1=2"},
    };
    for (const auto& c : cases) {
        becomeTalker();
        rig.statusRow.clear();
        ScriptedListener listener(rig.bus(), c.listenerHoldsData);
        EXPECT_EQ(protocol.sendByte(c.value, c.eoi), c.result) << c.what;
        EXPECT_EQ(listener.eoi, c.result.last()) << c.what;
        EXPECT_EQ(listener.value, c.value) << c.what;
        EXPECT_EQ(rig.statusRow.written(), c.status) << c.what;
    }
}

// Remembers where each status character went.
class CellRow : public StatusRow {
public:
    void putCell(int column, uint8_t ch) override { cells.push_back({column, ch}); }
    std::vector<std::pair<int, uint8_t>> cells;
};

TEST(StatusRowCursor, The65thCharacterLandsWhereTheFirstDid) {
    BusRig rig;
    CellRow row;
    Protocol protocol(rig.program.cable.get(), rig.session.get(), rig.program.drive.get(),
                      ProtocolPlatform{*rig.program.clock, *rig.program.interrupts, *rig.session, row});
    for (int i = 0; i < 65; ++i) protocol.showStatus(static_cast<uint8_t>('0' + i % 10));
    ASSERT_EQ(row.cells.size(), 65u);
    EXPECT_EQ(row.cells[64].first, row.cells[0].first);
    EXPECT_EQ(row.cells[63].first, (row.cells[0].first + 63) % 64);
    // The spinner turns in the cell of the next character and leaves the cursor there.
    protocol.spin();
    protocol.spin();
    protocol.showStatus('x');
    ASSERT_EQ(row.cells.size(), 68u);
    EXPECT_EQ(row.cells[65].first, row.cells[67].first);
    EXPECT_EQ(row.cells[65].second, '|');
    EXPECT_EQ(row.cells[66].second, '/');
}

}  // namespace

namespace {

// A user interface and keyboard for the loop's two ways out.
class ScriptedUser : public UserInterface, public Keyboard {
public:
    ScriptedUser(Drive* drive, int pollsLeft, bool escHeld) : UserInterface(drive), _polls(pollsLeft), _esc(escHeld) {}
    int poll() override { return --_polls > 0 ? 1 : 0; }
    bool escDown() override { return _esc; }
    int polls() const { return _polls; }

private:
    int _polls;
    bool _esc;
};

// The drive's main loop on the rig, in C:, with the scripted user and a status row of its own.
struct LoopRig {
    LoopRig(int pollsLeft, bool escHeld) : user(rig.program.drive.get(), pollsLeft, escHeld) { rig.enter("C:"); }

    BusRig rig;
    ScriptedUser user;
    RecordingStatusRow row;
    Protocol protocol{rig.program.cable.get(), &user, rig.program.drive.get(),
                      ProtocolPlatform{*rig.program.clock, *rig.program.interrupts, user, row}};
};

TEST(BusLoop, EscHeldEndsTheLoopRightAfterACommand) {
    LoopRig loop(1000000, true);
    loop.rig.c64().start(C64Device::loadProgram("$"));
    loop.protocol.run();
    EXPECT_EQ(loop.row.written(), "-> a(l\xF0" "Ao*$O");  // LISTEN 8 with its OPEN, and no more
    EXPECT_EQ(loop.rig.bus().outputs(0), Lines());              // DATA and CLOCK released on the way out
}

TEST(BusLoop, TheUserEndingTheProgramEndsTheLoopInAnIdleTurn) {
    LoopRig loop(50, false);
    Nanoseconds start = loop.rig.now();
    loop.protocol.run();
    EXPECT_EQ(loop.user.polls(), 0);
    EXPECT_EQ(loop.row.written(), "-> ");
    EXPECT_GE(loop.rig.now() - start, 100_us * 50);  // each idle turn waits 100 us
    EXPECT_EQ(loop.rig.bus().outputs(0), Lines());
}

// A user who asks the program to end once `when` holds, as a quit signal does mid-transfer.
class QuittingUser : public UserInterface, public Keyboard {
public:
    QuittingUser(Drive* drive, std::function<bool()> when) : UserInterface(drive), _when(std::move(when)) {}
    int poll() override { return 1; }
    bool escDown() override {
        _asked = _asked || _when();
        return _asked;
    }

private:
    std::function<bool()> _when;
    bool _asked = false;
};

TEST(BusLoop, AQuitEndsALoadAListingOrAReadAtTheNextByte) {
    const struct {
        const char* name;
        std::vector<C64Device::Step> program;
    } cases[] = {
        {"BIG", C64Device::loadProgram("BIG")},
        {"$", C64Device::loadProgram("$")},
        {"GET#", C64Device::readProgram("BIG")},
    };
    for (const auto& [name, program] : cases) {
        SCOPED_TRACE(name);
        BusRig rig;
        writeFile(rig.dir / "big", testBytes(20000, 3));
        for (int i = 0; i < 300; ++i) writeFile(rig.dir / ("f" + std::to_string(i)), "x");
        rig.enter("C:");
        C64Device& c64 = rig.c64();
        Nanoseconds asked;
        QuittingUser user(rig.program.drive.get(), [&] {
            if (c64.report().bytes.size() < 1000) return false;
            if (asked == 0_ns) asked = rig.now();
            return true;
        });
        RecordingStatusRow row;
        Protocol protocol{rig.program.cable.get(), &user, rig.program.drive.get(),
                          ProtocolPlatform{*rig.program.clock, *rig.program.interrupts, user, row}};
        LogCapture log;
        c64.start(program);
        protocol.run();
        ASSERT_NE(asked, 0_ns) << "the load ended before the quit";
        EXPECT_LT(rig.now() - asked, 5_ms);
        // No more than the byte under way when the quit came; and no end-of-data: the C64
        // waits for a drive that is gone.
        EXPECT_LE(c64.report().bytes.size(), 1001u);
        EXPECT_TRUE(c64.busy());
        EXPECT_EQ(rig.bus().outputs(0), Lines());
        if (name == std::string("BIG")) {
            const std::string said = "LOAD of BIG broken off after byte " +
                                     std::to_string(c64.report().bytes.size()) + ": the program ends\n";
            EXPECT_NE(log.text().find(said), std::string::npos) << log.text();
        }
    }
}

// A C64 that sends TALK 8 and DATA 15, turns the bus round and then freezes with DATA held,
// until it lets go of every line after hold.
class FrozenInTurnaround : public SimActor {
public:
    FrozenInTurnaround(SimBus& bus, Nanoseconds hold) : SimActor(bus, 1_us), _hold(hold) { restart(run()); }
    Nanoseconds frozenAt;  // when it froze

private:
    SimTask<void> run() {
        for (uint8_t value : {uint8_t{0x48}, uint8_t{0x6f}}) {
            setOutputs(Line::Atn | Line::Clock);
            co_await until(Line::Data, Line::Data, 1000_us);  // a device is there
            co_await after(50_us);
            setOutputs(Line::Atn);  // ready to send
            co_await until(Line::Data, Lines());
            setOutputs(Line::Atn | Line::Clock);
            for (int bit = 0; bit < 8; ++bit) {
                const Lines data = (value >> bit) & 1 ? Lines() : Lines(Line::Data);
                co_await after(60_us);
                setOutputs(Line::Atn | data);
                co_await after(60_us);
                setOutputs(Line::Atn | Line::Clock);
            }
            co_await until(Line::Data, Line::Data, 1000_us);
        }
        setOutputs(Line::Data);  // the turnaround: listener now, waiting for CLOCK
        frozenAt = now();
        co_await after(_hold);
        setOutputs(Lines());
    }
    Nanoseconds _hold;
};

TEST(BusLoop, AC64FrozenInItsTurnaroundIsRescuedOnceAndTheIdleTurnsGoOn) {
    // After one rescue the C64 holds DATA still: the drive's idle turns (the window, the
    // control socket that reports the C64 hung, a quit) must not wait until it lets go.
    BusRig rig;
    rig.enter("C:");
    rig.c64().vanishAt(rig.now());  // off the bus: the frozen C64 takes its place
    std::vector<Nanoseconds> polls;
    struct Polling : UserInterface, Keyboard {
        Polling(Drive* drive, BusRig& rig, std::vector<Nanoseconds>& polls)
            : UserInterface(drive), rig(rig), polls(polls) {}
        int poll() override {
            polls.push_back(rig.now());
            return polls.size() < 2000 ? 1 : 0;
        }
        bool escDown() override { return false; }
        BusRig& rig;
        std::vector<Nanoseconds>& polls;
    } user(rig.program.drive.get(), rig, polls);
    RecordingStatusRow row;
    Protocol protocol{rig.program.cable.get(), &user, rig.program.drive.get(),
                      ProtocolPlatform{*rig.program.clock, *rig.program.interrupts, user, row}};
    FrozenInTurnaround c64(rig.bus(), 3000_ms);
    LogCapture log;
    protocol.run();
    ASSERT_NE(c64.frozenAt, 0_ns) << rig.observer->transcript();
    const auto during = std::find_if(polls.begin(), polls.end(), [&](Nanoseconds t) { return t > c64.frozenAt; });
    ASSERT_NE(during, polls.end());
    EXPECT_LT(*during - c64.frozenAt, 1500_ms) << "no idle turn while the C64 is frozen";
    const std::string rescue = "the C64 waits for a talker after";
    const size_t first = log.text().find(rescue);
    EXPECT_NE(first, std::string::npos) << log.text();
    EXPECT_EQ(log.text().find(rescue, first + 1), std::string::npos) << "rescued more than once:\n" << log.text();
}

TEST(BusLoop, AtnHeldPastTheTurnaroundSendsNothing) {
    // TALK 8, DATA 0, and ATN held a second longer: a talker must not start under ATN, so the
    // command ends as timed out, and nothing is sent.
    LoopRig loop(100, false);
    loop.rig.c64().vanishAt(loop.rig.now());  // off the bus: the scripted C64 sends the commands
    LogCapture log;
    ScriptedTalker c64(loop.rig.bus(), {0x48, 0x60}, 40_us, true, 1100_ms);
    loop.protocol.run();
    EXPECT_EQ(loop.row.written().substr(0, 13), "-> aHt`dAD*T*");
    EXPECT_EQ(log.text().find("sending"), std::string::npos) << log.text();
}

}  // namespace
