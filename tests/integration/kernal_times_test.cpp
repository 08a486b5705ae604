// The virtual C64 keeps the KERNAL's times that the drive's windows are derived from.

#include <gtest/gtest.h>

#include <set>

#include "bus_support.h"
#include "link/bus_timing.h"

namespace {

// Watches the lines and times the phases of every byte a talker sends: the set-up before
// bit 0, the set-ups between bits and the bit-valid phases, in cycles of the C64's clock.
class PhaseRecorder : public SimDevice {
public:
    PhaseRecorder(SimBus& bus, uint64_t hz) : _bus(bus), _hz(hz), _lines(bus.lines()) { _bus.attach(this); }
    ~PhaseRecorder() override { _bus.detach(this); }

    Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
    void step(Nanoseconds) override {}
    void linesChanged(Nanoseconds now) override {
        const Lines before = _lines;
        _lines = _bus.lines();
        const bool clock = _lines.has(Line::Clock), data = _lines.has(Line::Data);
        const bool clockChanged = (before ^ _lines).has(Line::Clock), dataChanged = (before ^ _lines).has(Line::Data);
        if ((before ^ _lines).has(Line::Atn)) {  // a byte that ATN broke into is no byte
            _state = State::kIdle;
            _bit = 0;
            return;
        }
        switch (_state) {
        case State::kIdle:
            if (clockChanged && !clock) _state = State::kReadyToSend;
            break;
        case State::kReadyToSend:
            if (clockChanged && clock) _state = State::kIdle;
            else if (dataChanged && !data) _state = State::kReady;  // every listener is ready for data
            break;
        case State::kReady:
            if (data && !clock) _state = State::kReadyToSend;  // an end-of-data answer, then ready again
            else if (clockChanged && clock) begin(now, State::kSetUp);
            break;
        case State::kSetUp:
            if (clockChanged && !clock) {
                (_bit == 0 ? firstSetUps : setUps).insert(cycles(now));
                begin(now, State::kValid);
            }
            break;
        case State::kValid:
            if (clockChanged && clock) {
                valid.insert(cycles(now));
                begin(now, ++_bit == 8 ? State::kIdle : State::kSetUp);
                if (_state == State::kIdle) {
                    _bit = 0;
                    ++bytes;
                }
            }
            break;
        }
    }

    std::set<uint64_t> firstSetUps, setUps, valid;
    int bytes = 0;

private:
    enum class State { kIdle, kReadyToSend, kReady, kSetUp, kValid };
    void begin(Nanoseconds now, State next) {
        _since = now;
        _state = next;
    }
    // Whole cycles, rounded to the nearest: the bus times a phase from the cycles of two
    // writes. Worked out here, not by the timing model, whose times this test checks.
    uint64_t cycles(Nanoseconds now) const { return ((now - _since).count() * _hz + 500'000'000) / 1'000'000'000; }

    SimBus& _bus;
    uint64_t _hz;
    Lines _lines;
    State _state = State::kIdle;
    Nanoseconds _since;
    int _bit = 0;
};

// With the screen blanked no DMA stretches them: the C64 talking to the drive, under ATN and
// with a command's bytes, holds each phase for the table's count exactly (a branch taken
// adds 2 cycles to a set-up).
TEST(KernalTimes, TheC64TalksInTheTablesCycles) {
    for (const C64TimingModel::Clock& clock : {C64TimingModel::kPal, C64TimingModel::kNtsc}) {
        C64Device::Options o;
        o.timing = C64TimingModel(clock, 0);
        BusRig rig(o);
        PhaseRecorder recorder(rig.bus(), clock.hz);
        EXPECT_EQ(rig.session->perform(C64Device::commandProgram("I")).outcome, C64Device::Outcome::kOk);
        EXPECT_GE(recorder.bytes, 6) << clock.hz;  // LISTEN, OPEN 15, the command, UNLISTEN...
        EXPECT_EQ(recorder.valid, std::set<uint64_t>{kTvCycles}) << clock.hz;
        for (uint64_t c : recorder.setUps) EXPECT_TRUE(c == kTsCycles || c == kTsCycles + 2) << c;
        for (uint64_t c : recorder.firstSetUps) EXPECT_TRUE(c == kTsFirstCycles || c == kTsFirstCycles + 2) << c;
        EXPECT_FALSE(recorder.setUps.empty());
        EXPECT_FALSE(recorder.firstSetUps.empty());
    }
}

}  // namespace
