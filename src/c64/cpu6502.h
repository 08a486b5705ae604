#pragma once

#include <cstdint>

#include "misc/time_count.h"

// The C64's CPU, an NMOS 6502 (the 6510's core), one bus cycle at a time: every documented
// opcode with its decimal mode, and every memory access an instruction makes in the cycle
// it makes it, the dummy reads and writes included. The caller owns time: each step() is one
// clock cycle, so a VIC-II that takes the bus, CIAs that count, and serial lines that change
// all line up with the instruction stream.
//
// Interrupts are sampled as the chip does: at the end of an instruction's next-to-last cycle
// (so the I flag change of CLI, SEI and PLP shows one instruction late, and a taken branch
// that stays in its page does not look again), with NMI on its falling edge and able to take
// over a BRK or IRQ entry up to the push of the status byte.
//
// An undocumented opcode jams the model: it stops with jammed() true rather than guess.
class Cpu6502 {
public:
    class Bus {
    public:
        virtual ~Bus() = default;
        virtual uint8_t read(uint16_t address) = 0;
        virtual void write(uint16_t address, uint8_t value) = 0;
    };

    enum Flag : uint8_t {
        kFlagC = 0x01,
        kFlagZ = 0x02,
        kFlagI = 0x04,
        kFlagD = 0x08,
        kFlagB = 0x10,  // exists only in the copy of P pushed by BRK and PHP
        kFlagU = 0x20,  // always 1
        kFlagV = 0x40,
        kFlagN = 0x80,
    };

    struct Registers {
        uint8_t a = 0, x = 0, y = 0;
        uint8_t s = 0xfd;
        uint8_t p = kFlagU | kFlagI;
        uint16_t pc = 0;
    };

    // The RDY input as the C64 drives it from the VIC-II's BA and AEC. While BA is low the
    // CPU stops at its next read cycle (writes go on: at most three come in a row); with AEC
    // still high the halted read is made on the bus and thrown away, as the chip repeats it;
    // with AEC low the VIC-II owns the bus and nothing is read.
    enum class Rdy : uint8_t { kHigh, kLowOnBus, kLowOffBus };

    // What one cycle did.
    enum class Cycle : uint8_t { kRead, kWrite, kStalled, kJammed };

    // A new CPU fetches its first opcode at registers().pc; reset() runs the chip's start instead.
    explicit Cpu6502(Bus& bus) : _bus(bus) {}

    // The reset sequence (seven cycles, three stack reads, the vector at FFFCh) begins with
    // the next step.
    void reset();
    // One clock cycle.
    Cycle step(Rdy rdy = Rdy::kHigh);

    // Interrupt inputs, as levels (true: pulled low). They count from the next step on.
    void setIrq(bool pulled) { _irqLine = pulled; }
    void setNmi(bool pulled) {
        if (pulled && !_nmiLine) _s.nmiEdge = true;
        _nmiLine = pulled;
    }

    // Changing registers is meant for an instruction boundary.
    const Registers& registers() const { return _s.r; }
    void setRegisters(const Registers& r) { _s.r = r; }
    // The next step fetches an opcode (or begins an interrupt entry).
    bool atInstructionStart() const { return _s.t == 0; }
    bool jammed() const { return _s.jammed; }
    // Cycles stepped, stalled ones included.
    Cycles cycles() const { return _cycles; }

    // True when cycle `t` (0: the opcode fetch) of a documented opcode writes; the schedule
    // of writes that RDY lets pass.
    static bool writesInCycle(uint8_t opcode, int t);
    static bool documented(uint8_t opcode);

private:
    enum class Entry : uint8_t { kNone, kInterrupt, kReset };

    // Everything a cycle changes, so that a halted read can be made and undone.
    struct State {
        Registers r;
        uint8_t op = 0;
        uint8_t t = 0;
        uint8_t tail = 0xff;  // the cycle in which the operand access begins
        uint8_t data = 0;
        uint16_t addr = 0;
        uint16_t ptr = 0;
        bool fix = false;  // an indexed address carried into its high byte
        Entry entry = Entry::kNone;
        Entry next = Entry::kNone;
        bool poll = false;      // an interrupt seen at the end of the last cycle
        bool holdPoll = false;  // this cycle does not sample interrupts
        bool nmiEdge = false;
        bool jammed = false;
    };

    uint8_t rd(uint16_t address) { return _bus.read(address); }
    void wr(uint16_t address, uint8_t value) { _bus.write(address, value); }
    uint8_t pull() { return rd(0x100 | _s.r.s); }
    void push(uint8_t value) { wr(static_cast<uint16_t>(0x100 | _s.r.s--), value); }

    // The cycle _s.t of the present instruction; true when it was its last.
    bool execute();
    bool fetch();
    bool operand();
    bool branch();
    bool entry();
    bool special();
    void implied();
    void load(uint8_t value);
    uint8_t modify(uint8_t value);
    uint8_t stored() const;
    void adc(uint8_t value);
    void sbc(uint8_t value);
    void compare(uint8_t reg, uint8_t value);
    void nz(uint8_t value);
    void setFlag(uint8_t flag, bool on);

    Bus& _bus;
    State _s;
    bool _irqLine = false;
    bool _nmiLine = false;
    Cycles _cycles{0};
};
