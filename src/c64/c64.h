#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "c64/c64_timing.h"
#include "sim/sim_bus.h"
#include "sim/sim_task.h"

// A stock C64 as the controller of the serial bus: the KERNAL's serial routines with their
// cycle timing and time-outs (badline stalls included), and above them what a user types.
// It reports what a real C64 reports, and a hang as a hang.
class C64Device : public SimDevice {
public:
    enum class Outcome { kOk, kFileNotFound, kDeviceNotPresent, kMissingFileName, kBreak, kLoadError, kHang, kVanished };

    // One BASIC-level action. Several make a program that stops at its first error. A LOAD
    // with a secondary address that is not 0 (",8,1") which set BASIC's idle-loop vector
    // starts what it loaded there, on the 6502 (an autostart); kRun runs the program the
    // last LOAD put at BASIC's start, when it is a SYS line. What runs so ends the step
    // when it returns to READY or enters BASIC's error handler; a load it made is then the
    // step's bytes (its start address first), as a LOAD's.
    struct Step {
        enum Kind { kLoad, kOpen, kPrint, kInput, kClose, kRun };
        Kind kind;
        int device = 8;
        int sa = 0;
        std::string text;     // the file name, the OPEN name or the bytes to PRINT#
        long stopAfter = -1;  // LOAD: the STOP key is found pressed after this many data bytes
    };

    struct Report {
        Outcome outcome = Outcome::kOk;
        uint8_t st = 0;              // the status byte ST at the end
        std::vector<uint8_t> bytes;  // LOAD: load address and data; INPUT#: what was read
        std::string message;         // the error BASIC prints, "" for none
        std::string hangWhere;       // the untimed wait the C64 is stuck in
        // The C64 took a byte in the middle of the stream for the last one: the talker
        // started it without waiting for the EOI answer, or went on talking after it.
        bool spuriousEoi = false;
        Nanoseconds start, end;  // bus time of the program's start and end
        // When the 6502 started what a LOAD put in memory (an autostart, RUN): the end of a
        // boot loader's own load. Zero when nothing was started.
        Nanoseconds started;
        // Each step finished, in order: ST after it and how many of bytes had come by then,
        // so that a program of several steps can be taken apart.
        struct StepEnd {
            uint8_t st = 0;
            size_t bytes = 0;
            bool operator==(const StepEnd&) const = default;
        };
        std::vector<StepEnd> steps;
        // A loaded program that returned to READY: the kPastEnd bytes of RAM after its load's
        // end, as it left them.
        std::vector<uint8_t> past;
        static constexpr size_t kPastEnd = 256;
    };

    struct Options {
        C64TimingModel timing;
        uint8_t timerLatchLow = 0xff;  // the CIA 1 timer B low latch, as power-on leaves it
        Nanoseconds hang = Nanoseconds(3'000'000'000);  // 3 s: an untimed wait this long is a hang
        uint8_t ramFill = 0x00;  // every RAM byte before a loaded program runs, but what is set up
        // A program started after a LOAD (a boot loader) that runs this long is taken for hung.
        Nanoseconds runLimit = Nanoseconds(120'000'000'000);
    };

    C64Device(SimBus& bus, const Options& options);
    ~C64Device() override;
    C64Device(const C64Device&) = delete;
    C64Device& operator=(const C64Device&) = delete;

    // Starts a program at the bus's present time; false while one is running or after a
    // vanish (until reset).
    bool start(std::vector<Step> program);
    // LOAD `name`,`device` and OPEN 15,`device`,15,`text`:CLOSE 15.
    static std::vector<Step> loadProgram(const std::string& name, int device = 8);
    // LOAD`name`,device,1; or, toBasic, LOAD`name`,device and RUN.
    static std::vector<Step> bootProgram(const std::string& name, bool toBasic = false, int device = 8);
    static std::vector<Step> commandProgram(const std::string& text, int device = 8);
    // SAVE"NAME",device of bytes (load address first): LISTEN, OPEN 1 with the name,
    // UNLISTEN; LISTEN, SECOND 61h, the bytes, UNLISTEN; LISTEN, CLOSE 1, UNLISTEN.
    static std::vector<Step> saveProgram(const std::string& name, const std::string& bytes, int device = 8);
    // OPEN 2,device,2,"NAME,S,W":PRINT#2,bytes;:CLOSE 2.
    static std::vector<Step> writeProgram(const std::string& name, const std::string& bytes, int device = 8);
    // OPEN 15,device,15,"TEXT":INPUT#15 to the end:CLOSE 15; with no text, the status alone.
    static std::vector<Step> statusProgram(const std::string& text = "", int device = 8);
    // OPEN 2,device,2,"NAME,R", the status as statusProgram reads it, GET#2 to the end,
    // CLOSE 2, CLOSE 15: the bytes are the status line (up to its carriage return) and then
    // the file's.
    static std::vector<Step> readProgram(const std::string& name, int device = 8);

    bool busy() const { return _busy; }
    // The STOP key as LOAD looks at it between data bytes: pressed when this says so (the
    // user of the tool asked it to end, the client of the control socket has gone).
    void setStopKey(std::function<bool()> pressed) { _stopKey = std::move(pressed); }
    const Report& report() const { return _report; }
    // The reset button: whatever runs is dropped; IOINIT leaves ATN and DATA released and
    // CLOCK held.
    void reset();
    // The C64 is switched off (or its cable pulled) at bus time `at`: it lets go of every line.
    void vanishAt(Nanoseconds at) {
        _vanish = at;
        _bus.reschedule();
    }

    Nanoseconds nextEventTime() const override;
    void step(Nanoseconds now) override;

    // The C64's messages as BASIC prints them.
    static const char* message(Outcome outcome);

private:
    struct CpuCycles {
        C64Device* c64;
        Cycles n;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() const noexcept {}
    };
    struct Stuck {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    // The CPU executes n cycles, badline stalls aside.
    CpuCycles cpu(uint32_t n) { return CpuCycles{this, Cycles(n)}; }
    // The next clock cycle, stolen or not: the 6502 model keeps its own DMA schedule.
    struct NextCycle {
        C64Device* c64;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept;
        void await_resume() const noexcept {}
    };
    NextCycle nextCycle() { return NextCycle{this}; }
    // Ends the program as a hang; never resumes.
    Stuck hang(const char* where);
    bool hangDue(Cycles since) const { return _cycle - since > _hangCycles; }

    Lines readPort() const { return _bus.lines() & (Line::Clock | Line::Data); }
    void drive(Line line, bool pull);
    // Bus time of the present cycle.
    Nanoseconds now() const { return _epoch + _timing.nanoseconds(_cycle); }
    // The present cycle, or the first after it, at bus time `at`.
    Cycles cycleAtBusTime(Nanoseconds at) const { return _timing.cycleAtOrAfter(at - _epoch); }
    void wakeAt(Cycles cycle);
    void finish();

    SimTask<void> program(std::vector<Step> steps);
    SimTask<void> doLoad(const Step& s);
    // Runs `bytes`, loaded at `at`, on the 6502 from `entry` until BASIC takes over again.
    SimTask<void> runLoaded(uint16_t entry, uint16_t at, std::vector<uint8_t> bytes);
    // After a LOAD whose bytes begin at _report.bytes[from]: remembered when it went to
    // BASIC's start (sa 0), started when it set the idle-loop vector (an autostart).
    SimTask<void> afterLoad(int sa, size_t from);
    SimTask<void> runProgram();  // RUN: the SYS line at BASIC's start
    SimTask<bool> doOpen(int device, int sa, const std::string& name);
    SimTask<void> doClose(int device, int sa);

    // KERNAL routines, with their addresses in the C64's ROM.
    // CLKHI/CLKLO (EE85h/EE8Eh) for CLOCK, DATAHI/DATALO (EE97h/EEA0h) for DATA.
    SimTask<void> lineCall(Line line, bool pull);
    SimTask<Lines> debpia();  // DEBPIA EEA9h: the port read until two reads agree
    // A DEBPIA loop until `line` is pulled or released as `pulled` asks; a hang, named by
    // `where`, once it waits too long.
    SimTask<Lines> waitDebounced(Line line, bool pulled, const char* where);
    // ACPTR's loop (EE13h on) for one CLOCK edge of a bit.
    SimTask<Lines> waitBit(bool clockPulled, const char* where);
    SimTask<void> isoura();  // ISOURA ED36h: CLOCK pulled, DATA released, the 1 ms wait
    SimTask<void> isour();   // ISOUR ED40h: one byte sent, with EOI when due
    SimTask<void> serialError(uint8_t bits);  // NODEV EDADh / FRMERR EDB0h: ST |= `bits`
    SimTask<void> scatn();   // SCATN EDBEh: ATN released
    SimTask<void> dladlh();  // DLADLH EE06h: CLOCK, then DATA released
    SimTask<void> dlabye();  // DLABYE EE03h: SCATN, then DLADLH
    SimTask<void> list1(uint8_t command);  // LIST1 ED11h: a command byte under ATN
    // LISTEN ED0Ch (20h + device) or TALK ED09h (40h + device).
    SimTask<void> address(uint8_t command);
    // What SECOND and TKSA share: the secondary address sent under ATN.
    SimTask<void> secondary(uint8_t sa);
    SimTask<void> second(uint8_t sa);  // SECOND EDB9h, falling into SCATN
    SimTask<void> tksa(uint8_t sa);    // TKSA EDC7h, with the turnaround TKATN EDCCh
    SimTask<void> unlisten();          // UNLSN EDFEh
    SimTask<void> untalk();            // UNTLK EDEFh
    SimTask<void> ciout(uint8_t b);    // CIOUT EDDDh: holds `b` back, sends the one before
    SimTask<uint8_t> acptr();          // ACPTR EE13h

    SimBus& _bus;
    int _slot;
    C64TimingModel _timing;
    uint8_t _latchLow;
    uint8_t _ramFill;
    Cycles _hangCycles;
    Nanoseconds _runLimit;
    Nanoseconds _epoch;  // bus time of cycle 0
    Cycles _cycle;
    Cycles _wake = Cycles::never();
    Nanoseconds _wakeBus = Nanoseconds::never();  // _wake in bus time
    Nanoseconds _vanish = Nanoseconds::never();
    std::coroutine_handle<> _resume;
    SimTask<void> _task;
    bool _busy = false;
    std::function<bool()> _stopKey;
    bool _vanished = false;
    std::vector<uint8_t> _basicProgram;  // what the last LOAD put at BASIC's start
    Lines _out;

    // KERNAL state
    uint8_t _st = 0;
    uint8_t _bsour = 0;
    bool _held = false;     // CIOUT holds a byte back
    bool _eoiNext = false;  // the next ISOUR byte goes with EOI

    Report _report;
};
