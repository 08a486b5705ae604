// The C64 KERNAL's serial routines, cycle by cycle. Each routine is modelled from its
// instructions: a read lands on the last cycle of its load or compare, a write on the last
// cycle of its store, and a JSR to one of the line helpers writes 16 cycles after it starts
// and returns 6 cycles later. Badline stalls stretch the CPU's cycles; the CIA timers run on.

#include "c64/c64.h"

#include <algorithm>

#include "link/bus_commands.h"
#include "link/bus_timing.h"

namespace {

constexpr uint8_t kStEoi = 0x40;
constexpr uint8_t kStDeviceNotPresent = 0x80;
constexpr uint8_t kStReadTimeout = 0x02;
constexpr uint8_t kStWriteTimeout = 0x03;

constexpr uint32_t kLoadLoopCycles = 75;    // LOAD's work between two ACPTR calls
constexpr uint32_t kNameLoopCycles = 19;    // OPEN's loop around each CIOUT

}  // namespace

C64Device::C64Device(SimBus& bus, const Options& options)
    : _bus(bus),
      _slot(bus.attach(this)),
      _timing(options.timing),
      _latchLow(options.timerLatchLow),
      _ramFill(options.ramFill),
      _hangCycles(_timing.cyclesFor(options.hang)),
      _runLimit(options.runLimit),
      _epoch(bus.now()) {
    drive(Line::Clock, true);  // IOINIT ends holding CLOCK
}

C64Device::~C64Device() {
    _task = SimTask<void>();
    _bus.detach(this);
}

const char* C64Device::message(Outcome outcome) {
    switch (outcome) {
    case Outcome::kFileNotFound: return "?FILE NOT FOUND  ERROR";
    case Outcome::kDeviceNotPresent: return "?DEVICE NOT PRESENT  ERROR";
    case Outcome::kMissingFileName: return "?MISSING FILE NAME  ERROR";
    case Outcome::kBreak: return "?BREAK  ERROR";
    case Outcome::kLoadError: return "?LOAD  ERROR";
    default: return "";
    }
}

void C64Device::CpuCycles::await_suspend(std::coroutine_handle<> h) noexcept {
    c64->_resume = h;
    c64->wakeAt(c64->_timing.advance(c64->_cycle, n));
}

void C64Device::wakeAt(Cycles cycle) {
    _wake = cycle;
    _wakeBus = cycle == Cycles::never() ? Nanoseconds::never() : _epoch + _timing.nanoseconds(cycle);
}

C64Device::Stuck C64Device::hang(const char* where) {
    _report.outcome = Outcome::kHang;
    _report.hangWhere = where;
    wakeAt(Cycles::never());
    finish();
    return Stuck{};
}

void C64Device::drive(Line line, bool pull) {
    _out = pull ? _out | line : _out & ~line;
    _bus.setOutputs(_slot, _out, now());
}

void C64Device::finish() {
    _report.st = _st;
    _report.end = now();
    _busy = false;
}

bool C64Device::start(std::vector<Step> steps) {
    if (_busy || _vanished) return false;
    _task = SimTask<void>();  // what a hang left behind
    Cycles at = cycleAtBusTime(_bus.now());
    if (at > _cycle) _cycle = at;
    _report = Report();
    _report.start = now();
    _busy = true;
    _task = program(std::move(steps));
    _resume = _task.handle();
    wakeAt(_cycle);
    _bus.reschedule();
    return true;
}

std::vector<C64Device::Step> C64Device::loadProgram(const std::string& name, int device) {
    return {{Step::kLoad, device, 0, name}};
}

std::vector<C64Device::Step> C64Device::bootProgram(const std::string& name, bool toBasic, int device) {
    if (toBasic) return {{Step::kLoad, device, 0, name}, {Step::kRun, device, 0, ""}};
    return {{Step::kLoad, device, 1, name}};
}

std::vector<C64Device::Step> C64Device::commandProgram(const std::string& text, int device) {
    return {{Step::kOpen, device, 15, text}, {Step::kClose, device, 15, ""}};
}

std::vector<C64Device::Step> C64Device::saveProgram(const std::string& name, const std::string& bytes, int device) {
    return {{Step::kOpen, device, 1, name}, {Step::kPrint, device, 1, bytes}, {Step::kClose, device, 1, ""}};
}

std::vector<C64Device::Step> C64Device::writeProgram(const std::string& name, const std::string& bytes, int device) {
    return {{Step::kOpen, device, 2, name + ",S,W"}, {Step::kPrint, device, 2, bytes}, {Step::kClose, device, 2, ""}};
}

std::vector<C64Device::Step> C64Device::statusProgram(const std::string& text, int device) {
    return {{Step::kOpen, device, 15, text}, {Step::kInput, device, 15, ""}, {Step::kClose, device, 15, ""}};
}

std::vector<C64Device::Step> C64Device::readProgram(const std::string& name, int device) {
    return {{Step::kOpen, device, 2, name + ",R"}, {Step::kOpen, device, 15, ""},  {Step::kInput, device, 15, ""},
            {Step::kInput, device, 2, ""},         {Step::kClose, device, 2, ""}, {Step::kClose, device, 15, ""}};
}

void C64Device::reset() {
    _task = SimTask<void>();
    _busy = false;
    _vanished = false;
    _vanish = Nanoseconds::never();
    wakeAt(Cycles::never());
    _held = false;
    _eoiNext = false;
    _st = 0;
    Cycles at = cycleAtBusTime(_bus.now());
    if (at > _cycle) _cycle = at;
    _out = Line::Clock;
    _bus.setOutputs(_slot, _out, now());
}

Nanoseconds C64Device::nextEventTime() const { return std::min(_wakeBus, _vanish); }

void C64Device::step(Nanoseconds t) {
    if (t >= _vanish) {
        _vanish = Nanoseconds::never();
        _vanished = true;
        _task = SimTask<void>();
        wakeAt(Cycles::never());
        if (_busy) {
            _report.outcome = Outcome::kVanished;
            _report.st = _st;
            _report.end = t;
            _busy = false;
        }
        _out = Lines();
        _bus.setOutputs(_slot, Lines(), t);
        return;
    }
    _cycle = _wake;
    wakeAt(Cycles::never());
    std::coroutine_handle<> h = _resume;
    _resume = nullptr;
    if (h) h.resume();
}

// ---- BASIC level -----------------------------------------------------------------------

SimTask<void> C64Device::program(std::vector<Step> steps) {
    for (const Step& s : steps) {
        _st = 0;
        switch (s.kind) {
        case Step::kLoad:
            co_await doLoad(s);
            break;
        case Step::kOpen:
            // OPEN with no name puts nothing on the bus.
            if (!s.text.empty()) co_await doOpen(s.device, s.sa, s.text);
            break;
        case Step::kPrint:
            // CHKOUT, then PRINT#'s bytes; CLRCH's UNLISTEN sends the last one with EOI.
            co_await address(busCommand(kBusListen, s.device));
            co_await second(busCommand(kBusData, s.sa));
            if (_st & kStDeviceNotPresent) {
                _report.outcome = Outcome::kDeviceNotPresent;
                break;
            }
            for (char ch : s.text) {
                co_await cpu(kNameLoopCycles);
                co_await ciout(static_cast<uint8_t>(ch));
            }
            co_await unlisten();
            break;
        case Step::kInput: {
            // CHKIN, then CHRIN until the status shows the end; CLRCH sends UNTALK.
            co_await address(busCommand(kBusTalk, s.device));
            co_await tksa(busCommand(kBusData, s.sa));
            if (_st & kStDeviceNotPresent) {
                _report.outcome = Outcome::kDeviceNotPresent;
                break;
            }
            while (_st == 0) {
                uint8_t b = co_await acptr();
                if (!(_st & kStReadTimeout)) _report.bytes.push_back(b);
                co_await cpu(kLoadLoopCycles);
            }
            co_await untalk();
            break;
        }
        case Step::kClose:
            co_await doClose(s.device, s.sa);
            break;
        case Step::kRun:
            co_await runProgram();
            break;
        }
        _report.steps.push_back({_st, _report.bytes.size()});
        if (_report.outcome != Outcome::kOk) break;
    }
    _report.message = message(_report.outcome);
    finish();
}

SimTask<bool> C64Device::doOpen(int device, int sa, const std::string& name) {
    co_await address(busCommand(kBusListen, device));
    co_await cpu(20);
    co_await second(busCommand(kBusOpen, sa));
    if (_st & kStDeviceNotPresent) {
        _report.outcome = Outcome::kDeviceNotPresent;
        co_return false;
    }
    for (char ch : name) {
        co_await cpu(kNameLoopCycles);
        co_await ciout(static_cast<uint8_t>(ch));
    }
    co_await unlisten();
    co_return true;
}

SimTask<void> C64Device::doClose(int device, int sa) {
    co_await address(busCommand(kBusListen, device));
    co_await second(busCommand(kBusClose, sa));
    co_await unlisten();
}

SimTask<void> C64Device::doLoad(const Step& s) {
    if (s.text.empty()) {
        _report.outcome = Outcome::kMissingFileName;
        co_return;
    }
    // LOAD's secondary address only says where to put the bytes: the bus hears 0.
    if (!co_await doOpen(s.device, 0, s.text)) co_return;
    co_await cpu(30);
    co_await address(busCommand(kBusTalk, s.device));
    co_await tksa(busCommand(kBusData, 0));
    const size_t loadedFrom = _report.bytes.size();
    uint8_t lo = co_await acptr();
    if (_st & kStReadTimeout) {
        // Nothing came: no UNTALK and no CLOSE follow.
        _report.outcome = Outcome::kFileNotFound;
        co_return;
    }
    _report.bytes.push_back(lo);
    co_await cpu(30);
    _report.bytes.push_back(co_await acptr());
    long data = 0;
    Cycles lastByte = _cycle;
    for (;;) {
        _st = static_cast<uint8_t>(_st & ~kStReadTimeout);
        if ((s.stopAfter >= 0 && data >= s.stopAfter) || (_stopKey && _stopKey())) {
            // STOP: LOAD closes the file without an UNTALK.
            co_await doClose(s.device, 0);
            _report.outcome = Outcome::kBreak;
            co_return;
        }
        co_await cpu(kLoadLoopCycles);
        uint8_t b = co_await acptr();
        if (_st & kStReadTimeout) {
            // LOAD tries again for ever; only STOP would end it.
            if (hangDue(lastByte)) co_await hang("LOAD retrying a talker that sends nothing");
            continue;
        }
        _report.bytes.push_back(b);
        ++data;
        lastByte = _cycle;
        if (_st & kStEoi) break;
    }
    // A talker that meant its EOI has stopped and answers the UNTALK; one that was only
    // late is still busy with its next byte.
    bool present = !(_st & kStDeviceNotPresent);
    co_await untalk();
    if (present && (_st & kStDeviceNotPresent)) _report.spuriousEoi = true;
    co_await doClose(s.device, 0);
    co_await afterLoad(s.sa, loadedFrom);
}

// ---- KERNAL serial routines ------------------------------------------------------------

SimTask<void> C64Device::lineCall(Line line, bool pull) {
    co_await cpu(16);
    drive(line, pull);
    co_await cpu(6);
}

SimTask<Lines> C64Device::debpia() {
    co_await cpu(10);
    Lines b;
    for (;;) {
        Lines a = readPort();
        co_await cpu(4);
        b = readPort();
        if (a == b) break;
        co_await cpu(7);
    }
    co_await cpu(10);
    co_return b;
}

SimTask<Lines> C64Device::waitDebounced(Line line, bool pulled, const char* where) {
    Cycles since = _cycle;
    for (;;) {
        Lines v = co_await debpia();
        if (v.has(line) == pulled) {
            co_await cpu(2);
            co_return v;
        }
        co_await cpu(3);
        if (hangDue(since)) co_await hang(where);
    }
}

SimTask<Lines> C64Device::waitBit(bool clockPulled, const char* where) {
    // LDA, CMP, BNE, ASL, BPL/BMI: 15 cycles a turn.
    Cycles since = _cycle;
    for (;;) {
        co_await cpu(4);
        Lines a = readPort();
        co_await cpu(4);
        Lines b = readPort();
        if (a != b) {
            co_await cpu(3);
            continue;
        }
        co_await cpu(4);
        if (b.has(Line::Clock) == clockPulled) {
            co_await cpu(2);
            co_return b;
        }
        co_await cpu(3);
        if (hangDue(since)) co_await hang(where);
    }
}

SimTask<void> C64Device::scatn() {
    co_await cpu(16);
    drive(Line::Atn, false);
    co_await cpu(6);
}

SimTask<void> C64Device::dladlh() {
    co_await cpu(6 + 55);
    co_await lineCall(Line::Clock, false);
    co_await cpu(3 + 10);  // JMP DATAHI
    drive(Line::Data, false);
    co_await cpu(6);
}

SimTask<void> C64Device::dlabye() {
    co_await scatn();
    co_await dladlh();
}

SimTask<void> C64Device::serialError(uint8_t bits) {
    co_await cpu(2 + 18);  // LDA #, JSR UDST
    _st = static_cast<uint8_t>(_st | bits);
    co_await cpu(2 + 2 + 3);  // CLI, CLC, BCC
    co_await dlabye();
}

SimTask<void> C64Device::isoura() {
    co_await cpu(2);
    co_await lineCall(Line::Clock, true);
    co_await lineCall(Line::Data, false);
    co_await cpu(kW1msCycles);
    co_await isour();
}

SimTask<void> C64Device::isour() {
    co_await cpu(2);
    co_await lineCall(Line::Data, false);
    // One sample: a device that is there holds DATA now.
    Lines v = co_await debpia();
    co_await cpu(2);
    if (!(v & Line::Data)) {
        co_await serialError(kStDeviceNotPresent);
        co_return;
    }
    co_await lineCall(Line::Clock, false);  // ready to send
    co_await cpu(3 + 2);
    if (_eoiNext) {
        co_await waitDebounced(Line::Data, false, "ISOUR waiting for the listener's ready-for-data");
        co_await waitDebounced(Line::Data, true, "ISOUR waiting for the listener's end-of-data answer");
    }
    co_await waitDebounced(Line::Data, false, "ISOUR waiting for the listener's ready-for-data");
    co_await lineCall(Line::Clock, true);
    co_await cpu(2 + 3);
    for (int bit = 0; bit < 8; ++bit) {
        Lines b;
        for (;;) {
            co_await cpu(4);
            Lines a = readPort();
            co_await cpu(4);
            b = readPort();
            if (a == b) break;
            co_await cpu(3);
        }
        co_await cpu(2 + 2);
        if (b & Line::Data) {  // the listener pulls DATA while the bits go out
            co_await cpu(3);
            co_await serialError(kStWriteTimeout);
            co_return;
        }
        co_await cpu(2 + 5);
        if ((_bsour >> bit) & 1) {
            co_await cpu(3);
            co_await lineCall(Line::Data, false);
        } else {
            co_await cpu(2);
            co_await lineCall(Line::Data, true);
            co_await cpu(3);
        }
        co_await cpu(16);
        drive(Line::Clock, false);  // the bit is valid
        co_await cpu(26);
        _out = (_out | Line::Clock) & ~Line::Data;
        _bus.setOutputs(_slot, _out, now());
        co_await cpu(bit < 7 ? 5 + 3 : 5 + 2);
    }
    // The frame handshake on CIA 1 timer B, whose low latch nobody here writes.
    co_await cpu(2 + 4 + 2 + 4);
    Cycles timerEnd = _cycle + Cycles(kTfTimerCycles + _latchLow);
    co_await cpu(4);
    for (;;) {
        co_await cpu(4);
        if (_cycle >= timerEnd) {
            co_await cpu(2 + 3);
            co_await serialError(kStWriteTimeout);
            co_return;
        }
        co_await cpu(2 + 2);
        Lines ack = co_await debpia();
        if (ack & Line::Data) {
            co_await cpu(2);
            break;
        }
        co_await cpu(3);
    }
    co_await cpu(2 + 6);
}

SimTask<void> C64Device::list1(uint8_t command) {
    co_await cpu(3 + 3 + 2);
    if (_held) {
        // The byte CIOUT held back goes first, as the last one, with EOI.
        _eoiNext = true;
        co_await cpu(2 + 5 + 6);
        co_await isour();
        _held = false;
        _eoiNext = false;
        co_await cpu(5 + 5);
    }
    co_await cpu(4 + 3 + 2);
    _bsour = command;
    co_await lineCall(Line::Data, false);
    co_await cpu(2);
    if (command == kBusUnlisten) {
        co_await cpu(2);
        co_await lineCall(Line::Clock, false);
    } else {
        co_await cpu(3);
    }
    co_await cpu(4 + 2 + 4);
    drive(Line::Atn, true);
    co_await isoura();
}

SimTask<void> C64Device::address(uint8_t command) {
    co_await cpu(6 + 2 + 12);
    co_await list1(command);
    co_await cpu(6);
}

SimTask<void> C64Device::secondary(uint8_t sa) {
    co_await cpu(6 + 3);
    _bsour = sa;
    co_await cpu(6);
    co_await isoura();
}

SimTask<void> C64Device::second(uint8_t sa) {
    co_await secondary(sa);
    // Falls into SCATN: ATN released, CLOCK still held.
    co_await cpu(14);
    drive(Line::Atn, false);
    co_await cpu(6);
}

SimTask<void> C64Device::tksa(uint8_t sa) {
    co_await secondary(sa);
    // The turnaround: listener now, waiting for the device to take CLOCK.
    co_await cpu(2);
    co_await lineCall(Line::Data, true);
    co_await scatn();
    co_await lineCall(Line::Clock, false);
    co_await waitDebounced(Line::Clock, true, "TKSA waiting for the device to take CLOCK");
    co_await cpu(2 + 6);
}

SimTask<void> C64Device::unlisten() {
    co_await cpu(6 + 2);
    co_await list1(kBusUnlisten);
    co_await dlabye();
}

SimTask<void> C64Device::untalk() {
    co_await cpu(6 + 2);
    co_await lineCall(Line::Clock, true);
    co_await cpu(4 + 2 + 4);
    drive(Line::Atn, true);
    co_await cpu(2 + 4);
    co_await list1(kBusUntalk);
    co_await dlabye();
}

SimTask<void> C64Device::ciout(uint8_t b) {
    co_await cpu(6 + 3 + 3);
    if (_held) {
        co_await cpu(3 + 6);
        co_await isour();
        co_await cpu(4);
    } else {
        _held = true;
        co_await cpu(5);
    }
    _bsour = b;
    co_await cpu(3 + 2 + 6);
}

SimTask<uint8_t> C64Device::acptr() {
    co_await cpu(6 + 2 + 2 + 3);
    co_await lineCall(Line::Clock, false);
    co_await waitDebounced(Line::Clock, false, "ACPTR waiting for the talker's ready-to-send");
    bool eoiPass = false;
    for (;;) {
        co_await cpu(2 + 4 + 2 + 4);
        Cycles timerEnd = _cycle + Cycles(kTyeTimerCycles + _latchLow);
        co_await lineCall(Line::Data, false);  // ready for data
        co_await cpu(4);
        bool expired = false;
        for (;;) {
            co_await cpu(4);
            if (_cycle >= timerEnd) {
                expired = true;
                co_await cpu(2 + 3);
                break;
            }
            co_await cpu(2 + 2);
            Lines v = co_await debpia();
            if (v & Line::Clock) {
                co_await cpu(2 + 3);
                break;
            }
            co_await cpu(3);
        }
        if (!expired) break;
        co_await cpu(3 + 2);
        if (eoiPass) {
            // Silence through a second period: a read time-out, the empty stream.
            co_await cpu(3);
            co_await serialError(kStReadTimeout);
            co_return _bsour;
        }
        co_await cpu(1);
        co_await cpu(16);
        // A talker that signals end-of-data waits for this answer before it takes CLOCK.
        if (_bus.lines() & Line::Clock) _report.spuriousEoi = true;
        drive(Line::Data, true);
        co_await cpu(6);
        co_await lineCall(Line::Clock, false);
        co_await cpu(2 + 18 + 5 + 3);
        _st = static_cast<uint8_t>(_st | kStEoi);
        eoiPass = true;
    }
    co_await cpu(2 + 3);
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        Lines v = co_await waitBit(false, "ACPTR waiting for a bit");
        value = static_cast<uint8_t>(value | ((v & Line::Data) ? 0 : 1) << bit);
        co_await cpu(5);
        co_await waitBit(true, "ACPTR waiting for the end of a bit");
        co_await cpu(bit < 7 ? 5 + 3 : 5 + 2);
    }
    _bsour = value;
    co_await lineCall(Line::Data, true);  // frame handshake
    co_await cpu(3);
    if (_st & kStEoi) {
        co_await cpu(2);
        co_await dladlh();
    } else {
        co_await cpu(3);
    }
    co_await cpu(3 + 2 + 2 + 6);
    co_return value;
}
