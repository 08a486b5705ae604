#include "c64/cpu6502.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstdio>
#include <ostream>
#include <set>
#include <vector>

#include "c64/cia.h"
#include "acme_support.h"
#include "time_print.h"

namespace {

using Cpu = Cpu6502;

struct Access {
    char kind;  // 'R' or 'W'
    uint16_t addr;
    uint8_t value;
    bool operator==(const Access&) const = default;
};

void PrintTo(const Access& a, std::ostream* os) {
    char text[16];
    std::snprintf(text, sizeof text, "%c %04X %02X", a.kind, a.addr, a.value);
    *os << text;
}

// 64 KiB of RAM that records every access.
class RamBus : public Cpu::Bus {
public:
    uint8_t read(uint16_t a) override {
        log.push_back({'R', a, mem[a]});
        return mem[a];
    }
    void write(uint16_t a, uint8_t v) override {
        log.push_back({'W', a, v});
        mem[a] = v;
    }
    void put(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) mem[at++] = b;
    }
    std::array<uint8_t, 65536> mem{};
    std::vector<Access> log;
};

Cpu::Registers regs(uint16_t pc, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0, uint8_t p = Cpu::kFlagU) {
    Cpu::Registers r;
    r.pc = pc;
    r.a = a;
    r.x = x;
    r.y = y;
    r.p = p;
    return r;
}

// Steps one instruction (or interrupt entry) through; its cycles.
int runInstruction(Cpu& cpu) {
    int n = 0;
    do {
        cpu.step();
        ++n;
    } while (!cpu.atInstructionStart() && n < 16);
    return n;
}

// How an opcode takes its operand, for setting one up.
enum class M { kImp, kAcc, kImm, kZp, kZpX, kZpY, kAbs, kAbsX, kAbsY, kIndX, kIndY, kOther };

struct Timing {
    uint8_t opcode;
    M mode;
    int cycles;
    bool crossPenalty;  // one more cycle when the indexed address crosses a page
};

// The documented opcodes with their cycles, from the data sheet's instruction table.
constexpr Timing kTimings[] = {
    {0x69, M::kImm, 2, false}, {0x65, M::kZp, 3, false}, {0x75, M::kZpX, 4, false}, {0x6d, M::kAbs, 4, false},
    {0x7d, M::kAbsX, 4, true}, {0x79, M::kAbsY, 4, true}, {0x61, M::kIndX, 6, false}, {0x71, M::kIndY, 5, true},
    {0x29, M::kImm, 2, false}, {0x25, M::kZp, 3, false}, {0x35, M::kZpX, 4, false}, {0x2d, M::kAbs, 4, false},
    {0x3d, M::kAbsX, 4, true}, {0x39, M::kAbsY, 4, true}, {0x21, M::kIndX, 6, false}, {0x31, M::kIndY, 5, true},
    {0x0a, M::kAcc, 2, false}, {0x06, M::kZp, 5, false}, {0x16, M::kZpX, 6, false}, {0x0e, M::kAbs, 6, false},
    {0x1e, M::kAbsX, 7, false},
    {0x24, M::kZp, 3, false}, {0x2c, M::kAbs, 4, false},
    {0x00, M::kOther, 7, false},
    {0x18, M::kImp, 2, false}, {0xd8, M::kImp, 2, false}, {0x58, M::kImp, 2, false}, {0xb8, M::kImp, 2, false},
    {0xc9, M::kImm, 2, false}, {0xc5, M::kZp, 3, false}, {0xd5, M::kZpX, 4, false}, {0xcd, M::kAbs, 4, false},
    {0xdd, M::kAbsX, 4, true}, {0xd9, M::kAbsY, 4, true}, {0xc1, M::kIndX, 6, false}, {0xd1, M::kIndY, 5, true},
    {0xe0, M::kImm, 2, false}, {0xe4, M::kZp, 3, false}, {0xec, M::kAbs, 4, false},
    {0xc0, M::kImm, 2, false}, {0xc4, M::kZp, 3, false}, {0xcc, M::kAbs, 4, false},
    {0xc6, M::kZp, 5, false}, {0xd6, M::kZpX, 6, false}, {0xce, M::kAbs, 6, false}, {0xde, M::kAbsX, 7, false},
    {0xca, M::kImp, 2, false}, {0x88, M::kImp, 2, false},
    {0x49, M::kImm, 2, false}, {0x45, M::kZp, 3, false}, {0x55, M::kZpX, 4, false}, {0x4d, M::kAbs, 4, false},
    {0x5d, M::kAbsX, 4, true}, {0x59, M::kAbsY, 4, true}, {0x41, M::kIndX, 6, false}, {0x51, M::kIndY, 5, true},
    {0xe6, M::kZp, 5, false}, {0xf6, M::kZpX, 6, false}, {0xee, M::kAbs, 6, false}, {0xfe, M::kAbsX, 7, false},
    {0xe8, M::kImp, 2, false}, {0xc8, M::kImp, 2, false},
    {0x4c, M::kOther, 3, false}, {0x6c, M::kOther, 5, false}, {0x20, M::kOther, 6, false},
    {0xa9, M::kImm, 2, false}, {0xa5, M::kZp, 3, false}, {0xb5, M::kZpX, 4, false}, {0xad, M::kAbs, 4, false},
    {0xbd, M::kAbsX, 4, true}, {0xb9, M::kAbsY, 4, true}, {0xa1, M::kIndX, 6, false}, {0xb1, M::kIndY, 5, true},
    {0xa2, M::kImm, 2, false}, {0xa6, M::kZp, 3, false}, {0xb6, M::kZpY, 4, false}, {0xae, M::kAbs, 4, false},
    {0xbe, M::kAbsY, 4, true},
    {0xa0, M::kImm, 2, false}, {0xa4, M::kZp, 3, false}, {0xb4, M::kZpX, 4, false}, {0xac, M::kAbs, 4, false},
    {0xbc, M::kAbsX, 4, true},
    {0x4a, M::kAcc, 2, false}, {0x46, M::kZp, 5, false}, {0x56, M::kZpX, 6, false}, {0x4e, M::kAbs, 6, false},
    {0x5e, M::kAbsX, 7, false},
    {0xea, M::kImp, 2, false},
    {0x09, M::kImm, 2, false}, {0x05, M::kZp, 3, false}, {0x15, M::kZpX, 4, false}, {0x0d, M::kAbs, 4, false},
    {0x1d, M::kAbsX, 4, true}, {0x19, M::kAbsY, 4, true}, {0x01, M::kIndX, 6, false}, {0x11, M::kIndY, 5, true},
    {0x48, M::kOther, 3, false}, {0x08, M::kOther, 3, false}, {0x68, M::kOther, 4, false}, {0x28, M::kOther, 4, false},
    {0x2a, M::kAcc, 2, false}, {0x26, M::kZp, 5, false}, {0x36, M::kZpX, 6, false}, {0x2e, M::kAbs, 6, false},
    {0x3e, M::kAbsX, 7, false},
    {0x6a, M::kAcc, 2, false}, {0x66, M::kZp, 5, false}, {0x76, M::kZpX, 6, false}, {0x6e, M::kAbs, 6, false},
    {0x7e, M::kAbsX, 7, false},
    {0x40, M::kOther, 6, false}, {0x60, M::kOther, 6, false},
    {0xe9, M::kImm, 2, false}, {0xe5, M::kZp, 3, false}, {0xf5, M::kZpX, 4, false}, {0xed, M::kAbs, 4, false},
    {0xfd, M::kAbsX, 4, true}, {0xf9, M::kAbsY, 4, true}, {0xe1, M::kIndX, 6, false}, {0xf1, M::kIndY, 5, true},
    {0x38, M::kImp, 2, false}, {0xf8, M::kImp, 2, false}, {0x78, M::kImp, 2, false},
    {0x85, M::kZp, 3, false}, {0x95, M::kZpX, 4, false}, {0x8d, M::kAbs, 4, false}, {0x9d, M::kAbsX, 5, false},
    {0x99, M::kAbsY, 5, false}, {0x81, M::kIndX, 6, false}, {0x91, M::kIndY, 6, false},
    {0x86, M::kZp, 3, false}, {0x96, M::kZpY, 4, false}, {0x8e, M::kAbs, 4, false},
    {0x84, M::kZp, 3, false}, {0x94, M::kZpX, 4, false}, {0x8c, M::kAbs, 4, false},
    {0xaa, M::kImp, 2, false}, {0xa8, M::kImp, 2, false}, {0xba, M::kImp, 2, false}, {0x8a, M::kImp, 2, false},
    {0x9a, M::kImp, 2, false}, {0x98, M::kImp, 2, false},
};

int lengthOf(M mode) {
    switch (mode) {
    case M::kImp: case M::kAcc: return 1;
    case M::kAbs: case M::kAbsX: case M::kAbsY: return 3;
    default: return 2;
    }
}

// Runs `t` at 0200h once with indexed addresses inside a page, once crossing one.
void checkTiming(const Timing& t, bool cross) {
    RamBus bus;
    // X and Y are 10h; an indexed base of 12F8h crosses into 13xxh, 1200h does not.
    uint16_t base = cross ? 0x12f8 : 0x1200;
    switch (t.mode) {
    case M::kZp: case M::kZpX: case M::kZpY: case M::kImm: bus.put(0x200, {t.opcode, 0x80}); break;
    case M::kIndX:
        bus.put(0x200, {t.opcode, 0x80});
        bus.put(0x90, {static_cast<uint8_t>(base), static_cast<uint8_t>(base >> 8)});
        break;
    case M::kIndY:
        bus.put(0x200, {t.opcode, 0x80});
        bus.put(0x80, {static_cast<uint8_t>(base), static_cast<uint8_t>(base >> 8)});
        break;
    default: bus.put(0x200, {t.opcode, static_cast<uint8_t>(base), static_cast<uint8_t>(base >> 8)}); break;
    }
    Cpu cpu(bus);
    cpu.setRegisters(regs(0x200, 0, 0x10, 0x10));
    int expected = t.cycles + (cross && t.crossPenalty ? 1 : 0);
    EXPECT_EQ(runInstruction(cpu), expected) << "opcode " << std::hex << int(t.opcode) << (cross ? " crossing" : "");
    EXPECT_EQ(bus.log.size(), static_cast<size_t>(expected)) << "one bus access a cycle";
    if (t.mode != M::kOther) {
        EXPECT_EQ(cpu.registers().pc, 0x200 + lengthOf(t.mode)) << std::hex << int(t.opcode);
    }
}

TEST(Cpu6502, EveryDocumentedOpcodeTakesTheDataSheetCycles) {
    std::set<int> listed = {0x10, 0x30, 0x50, 0x70, 0x90, 0xb0, 0xd0, 0xf0};  // the branches: timed below
    for (const Timing& t : kTimings) {
        listed.insert(t.opcode);
        checkTiming(t, false);
        checkTiming(t, true);
    }
    EXPECT_EQ(listed.size(), 151u);
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(Cpu::documented(static_cast<uint8_t>(op)), listed.count(op) == 1) << std::hex << op;
}

TEST(Cpu6502, UndocumentedOpcodeJamsInsteadOfGuessing) {
    RamBus bus;
    bus.put(0x200, {0xea, 0x02, 0xea});
    Cpu cpu(bus);
    cpu.setRegisters(regs(0x200));
    EXPECT_EQ(runInstruction(cpu), 2);
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kRead);
    EXPECT_TRUE(cpu.jammed());
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kJammed);
    EXPECT_EQ(cpu.registers().pc, 0x201);
    EXPECT_EQ(bus.log.size(), 3u);
}

TEST(Cpu6502, BranchesTakeTwoThreeOrFourCycles) {
    struct Case {
        uint8_t opcode;
        uint8_t flag;  // the flag the branch tests
        bool onSet;    // taken when the flag is set
    };
    const Case cases[] = {
        {0x10, Cpu::kFlagN, false}, {0x30, Cpu::kFlagN, true}, {0x50, Cpu::kFlagV, false}, {0x70, Cpu::kFlagV, true},
        {0x90, Cpu::kFlagC, false}, {0xb0, Cpu::kFlagC, true}, {0xd0, Cpu::kFlagZ, false}, {0xf0, Cpu::kFlagZ, true},
    };
    for (const Case& c : cases) {
        // {branch address, offset, taken, cycles, where it goes}
        struct Run {
            uint16_t at;
            uint8_t offset;
            bool taken;
            int cycles;
            uint16_t to;
        };
        const Run runs[] = {
            {0x0200, 0x10, false, 2, 0x0202},
            {0x0200, 0x10, true, 3, 0x0212},
            {0x0210, 0xf0, true, 3, 0x0202},  // backwards in the page
            {0x02f0, 0x20, true, 4, 0x0312},  // forwards into the next page
            {0x0300, 0xf0, true, 4, 0x02f2},  // backwards into the page before
            {0x02fd, 0x01, true, 4, 0x0300},  // the next instruction is in the next page already
        };
        for (const Run& r : runs) {
            RamBus bus;
            bus.put(r.at, {c.opcode, r.offset});
            Cpu cpu(bus);
            uint8_t p = Cpu::kFlagU | ((c.onSet == r.taken) ? c.flag : 0);
            cpu.setRegisters(regs(r.at, 0, 0, 0, p));
            EXPECT_EQ(runInstruction(cpu), r.cycles) << std::hex << int(c.opcode) << " at " << r.at;
            EXPECT_EQ(cpu.registers().pc, r.to) << std::hex << int(c.opcode) << " at " << r.at;
        }
    }
}

struct Sequence {
    const char* what;
    std::vector<uint8_t> code;  // at 0200h
    uint8_t x, y;
    std::vector<Access> expected;
};

TEST(Cpu6502, InstructionsMakeTheirBusAccessesCycleByCycle) {
    const Sequence cases[] = {
        {"INC abs,X: the high byte is fixed after a dummy read, then the old value is written back",
         {0xfe, 0xf8, 0x12}, 0x10, 0,
         {{'R', 0x0200, 0xfe}, {'R', 0x0201, 0xf8}, {'R', 0x0202, 0x12}, {'R', 0x1208, 0x11}, {'R', 0x1308, 0x41},
          {'W', 0x1308, 0x41}, {'W', 0x1308, 0x42}}},
        {"LDA abs,X in its page: no fix-up cycle",
         {0xbd, 0x00, 0x12}, 0x08, 0,
         {{'R', 0x0200, 0xbd}, {'R', 0x0201, 0x00}, {'R', 0x0202, 0x12}, {'R', 0x1208, 0x11}}},
        {"LDA abs,X across a page: a read of the unfixed address first",
         {0xbd, 0xf8, 0x12}, 0x10, 0,
         {{'R', 0x0200, 0xbd}, {'R', 0x0201, 0xf8}, {'R', 0x0202, 0x12}, {'R', 0x1208, 0x11}, {'R', 0x1308, 0x41}}},
        {"STA abs,Y always takes the fix-up read",
         {0x99, 0x00, 0x12}, 0, 0x08,
         {{'R', 0x0200, 0x99}, {'R', 0x0201, 0x00}, {'R', 0x0202, 0x12}, {'R', 0x1208, 0x11}, {'W', 0x1208, 0x77}}},
        {"STA (zp),Y across a page",
         {0x91, 0x80}, 0, 0x10,
         {{'R', 0x0200, 0x91}, {'R', 0x0201, 0x80}, {'R', 0x0080, 0xf8}, {'R', 0x0081, 0x12}, {'R', 0x1208, 0x11},
          {'W', 0x1308, 0x77}}},
        {"LDA (zp,X): the pointer wraps inside the zero page",
         {0xa1, 0x70}, 0x8f, 0,
         {{'R', 0x0200, 0xa1}, {'R', 0x0201, 0x70}, {'R', 0x0070, 0x00}, {'R', 0x00ff, 0x08}, {'R', 0x0000, 0x12},
          {'R', 0x1208, 0x11}}},
        {"ASL zp,X: the index wraps inside the zero page; the old value goes back first",
         {0x16, 0x80}, 0x90, 0,
         {{'R', 0x0200, 0x16}, {'R', 0x0201, 0x80}, {'R', 0x0080, 0xf8}, {'R', 0x0010, 0x81}, {'W', 0x0010, 0x81},
          {'W', 0x0010, 0x02}}},
        {"JMP (ind) takes the high byte from the start of the same page",
         {0x6c, 0xff, 0x12}, 0, 0,
         {{'R', 0x0200, 0x6c}, {'R', 0x0201, 0xff}, {'R', 0x0202, 0x12}, {'R', 0x12ff, 0x34}, {'R', 0x1200, 0x56}}},
        {"JSR pushes the address of its last byte",
         {0x20, 0x56, 0x34}, 0, 0,
         {{'R', 0x0200, 0x20}, {'R', 0x0201, 0x56}, {'R', 0x01fd, 0x00}, {'W', 0x01fd, 0x02}, {'W', 0x01fc, 0x02},
          {'R', 0x0202, 0x34}}},
        {"PHA", {0x48}, 0, 0, {{'R', 0x0200, 0x48}, {'R', 0x0201, 0x00}, {'W', 0x01fd, 0x77}}},
        {"PLA",
         {0x68}, 0, 0,
         {{'R', 0x0200, 0x68}, {'R', 0x0201, 0x00}, {'R', 0x01fd, 0x00}, {'R', 0x01fe, 0x9a}}},
        {"CLC reads the next byte and drops it", {0x18, 0xaa}, 0, 0, {{'R', 0x0200, 0x18}, {'R', 0x0201, 0xaa}}},
    };
    for (const Sequence& c : cases) {
        RamBus bus;
        for (size_t i = 0; i < c.code.size(); ++i) bus.mem[0x200 + i] = c.code[i];
        bus.mem[0x1208] = 0x11;
        bus.mem[0x1308] = 0x41;
        bus.mem[0x0010] = 0x81;
        bus.put(0x0080, {0xf8, 0x12});
        bus.put(0x00ff, {0x08});
        bus.mem[0x0000] = 0x12;
        bus.put(0x12ff, {0x34});
        bus.mem[0x1200] = 0x56;
        bus.mem[0x01fe] = 0x9a;
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200, 0x77, c.x, c.y));
        runInstruction(cpu);
        EXPECT_EQ(bus.log, c.expected) << c.what;
    }
}

TEST(Cpu6502, RtsAndRtiReturnThroughTheStack) {
    RamBus bus;
    bus.put(0x3456, {0x60});
    bus.put(0x01fc, {0x02, 0x02});  // what JSR at 0200h pushed
    Cpu cpu(bus);
    Cpu::Registers r = regs(0x3456);
    r.s = 0xfb;
    cpu.setRegisters(r);
    EXPECT_EQ(runInstruction(cpu), 6);
    EXPECT_EQ(bus.log, (std::vector<Access>{{'R', 0x3456, 0x60}, {'R', 0x3457, 0x00}, {'R', 0x01fb, 0x00},
                                            {'R', 0x01fc, 0x02}, {'R', 0x01fd, 0x02}, {'R', 0x0202, 0x00}}));
    EXPECT_EQ(cpu.registers().pc, 0x0203);
    EXPECT_EQ(cpu.registers().s, 0xfd);

    // RTI takes P (without B), then PC, and does not add one.
    RamBus bus2;
    bus2.put(0x4000, {0x40});
    bus2.put(0x01fb, {0xff, 0x34, 0x12});
    Cpu cpu2(bus2);
    r = regs(0x4000);
    r.s = 0xfa;
    cpu2.setRegisters(r);
    EXPECT_EQ(runInstruction(cpu2), 6);
    EXPECT_EQ(cpu2.registers().pc, 0x1234);
    EXPECT_EQ(cpu2.registers().p, 0xff & ~Cpu::kFlagB);
    EXPECT_EQ(cpu2.registers().s, 0xfd);
}

// A machine with the vectors set: IRQ/BRK to 3000h, NMI to 4000h, reset to 5000h, the first
// two handlers starting with a NOP.
struct Vectors : RamBus {
    Vectors() {
        put(0xfffa, {0x00, 0x40, 0x00, 0x50, 0x00, 0x30});
        mem[0x3000] = mem[0x4000] = 0xea;
    }
};

TEST(Cpu6502, InterruptEntriesTakeSevenCyclesAndMarkBrkInTheFlags) {
    // BRK skips its padding byte and pushes P with B set.
    {
        Vectors bus;
        bus.put(0x200, {0x00, 0xee});
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200, 0, 0, 0, Cpu::kFlagU | Cpu::kFlagD | Cpu::kFlagC));
        EXPECT_EQ(runInstruction(cpu), 7);
        EXPECT_EQ(bus.log, (std::vector<Access>{{'R', 0x0200, 0x00}, {'R', 0x0201, 0xee}, {'W', 0x01fd, 0x02},
                                                {'W', 0x01fc, 0x02}, {'W', 0x01fb, 0x39}, {'R', 0xfffe, 0x00},
                                                {'R', 0xffff, 0x30}}));
        EXPECT_EQ(cpu.registers().pc, 0x3000);
        // I set; an NMOS 6502 leaves D as it was.
        EXPECT_EQ(cpu.registers().p, Cpu::kFlagU | Cpu::kFlagD | Cpu::kFlagC | Cpu::kFlagI);
    }
    // IRQ after the instruction in which it was seen: PC is not advanced, B is clear.
    {
        Vectors bus;
        bus.put(0x200, {0xea, 0xea});
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200));
        cpu.setIrq(true);
        EXPECT_EQ(runInstruction(cpu), 2);
        bus.log.clear();
        EXPECT_EQ(runInstruction(cpu), 7);
        EXPECT_EQ(bus.log, (std::vector<Access>{{'R', 0x0201, 0xea}, {'R', 0x0201, 0xea}, {'W', 0x01fd, 0x02},
                                                {'W', 0x01fc, 0x01}, {'W', 0x01fb, 0x20}, {'R', 0xfffe, 0x00},
                                                {'R', 0xffff, 0x30}}));
        EXPECT_EQ(cpu.registers().pc, 0x3000);
        // Still pulled, but I is set now: the handler runs.
        EXPECT_EQ(runInstruction(cpu), 2);
        EXPECT_EQ(cpu.registers().pc, 0x3001);
    }
    // NMI ignores I, on its edge only; RTI brings back the flags and the address.
    {
        Vectors bus;
        bus.put(0x200, {0xea, 0xea, 0xea});
        bus.put(0x4000, {0x40});
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200, 0, 0, 0, Cpu::kFlagU | Cpu::kFlagI));
        cpu.setNmi(true);
        runInstruction(cpu);
        EXPECT_EQ(runInstruction(cpu), 7);
        EXPECT_EQ(cpu.registers().pc, 0x4000);
        EXPECT_EQ(bus.mem[0x01fb], Cpu::kFlagU | Cpu::kFlagI);
        EXPECT_EQ(runInstruction(cpu), 6);  // RTI
        EXPECT_EQ(cpu.registers().pc, 0x0201);
        EXPECT_EQ(runInstruction(cpu), 2);  // the line still held: no second NMI
        EXPECT_EQ(cpu.registers().pc, 0x0202);
    }
    // An NMI that comes during BRK's pushes takes over the vector; B still tells it was BRK.
    {
        Vectors bus;
        bus.put(0x200, {0x00, 0x00});
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200));
        cpu.step();
        cpu.step();
        cpu.step();
        cpu.setNmi(true);
        while (!cpu.atInstructionStart()) cpu.step();
        EXPECT_EQ(cpu.registers().pc, 0x4000);
        EXPECT_EQ(bus.mem[0x01fb] & Cpu::kFlagB, Cpu::kFlagB);
        EXPECT_EQ(runInstruction(cpu), 2);  // the handler's NOP: no second entry for the same edge
    }
    // Reset: three stack reads, no writes, the vector at FFFCh.
    {
        Vectors bus;
        Cpu cpu(bus);
        Cpu::Registers r = regs(0x200);
        r.s = 0;
        cpu.setRegisters(r);
        cpu.reset();
        EXPECT_EQ(runInstruction(cpu), 7);
        EXPECT_EQ(bus.log, (std::vector<Access>{{'R', 0x0200, 0x00}, {'R', 0x0200, 0x00}, {'R', 0x0100, 0x00},
                                                {'R', 0x01ff, 0x00}, {'R', 0x01fe, 0x00}, {'R', 0xfffc, 0x00},
                                                {'R', 0xfffd, 0x50}}));
        EXPECT_EQ(cpu.registers().pc, 0x5000);
        EXPECT_EQ(cpu.registers().s, 0xfd);
    }
}

// Runs the program at 0200h with IRQ pulled before cycle `pullAt` (0: from the start) and
// gives the return address the IRQ entry pushed.
uint16_t irqReturnAddress(std::initializer_list<uint8_t> code, uint8_t p, int pullAt) {
    Vectors bus;
    bus.put(0x200, code);
    Cpu cpu(bus);
    cpu.setRegisters(regs(0x200, 0, 0, 0, Cpu::kFlagU | p));
    for (int cycle = 0; cycle < 40 && cpu.registers().pc != 0x3000; ++cycle) {
        if (cycle == pullAt) cpu.setIrq(true);
        cpu.step();
    }
    unsigned s = cpu.registers().s;
    return static_cast<uint16_t>(bus.mem[0x100 + s + 2] | bus.mem[0x100 + s + 3] << 8);
}

TEST(Cpu6502, InterruptsAreSampledBeforeTheLastCycle) {
    // SEI, CLI and PLP change I in their last cycle: the IRQ is taken (SEI) or held off
    // (CLI, PLP) by the instruction after them.
    EXPECT_EQ(irqReturnAddress({0x78, 0xea}, 0, 0), 0x0201);              // SEI: taken right after it
    EXPECT_EQ(irqReturnAddress({0x58, 0xea, 0xea}, Cpu::kFlagI, 0), 0x0202);  // CLI: one instruction later
    // PLP pulling I clear.
    EXPECT_EQ(irqReturnAddress({0x28, 0xea, 0xea}, Cpu::kFlagI, 0), 0x0202);
    // LDA zp (3 cycles): a line pulled before its last cycle is too late for it.
    EXPECT_EQ(irqReturnAddress({0xa5, 0x10, 0xea, 0xea}, 0, 1), 0x0202);
    EXPECT_EQ(irqReturnAddress({0xa5, 0x10, 0xea, 0xea}, 0, 2), 0x0203);
    // A taken branch in its page samples only before its second cycle: pulled before that
    // cycle, a 3-cycle instruction would stop after itself, the branch runs one more.
    EXPECT_EQ(irqReturnAddress({0xd0, 0x00, 0xea, 0xea}, 0, 0), 0x0202);
    EXPECT_EQ(irqReturnAddress({0xd0, 0x00, 0xea, 0xea}, 0, 1), 0x0203);
}

TEST(Cpu6502, RdyLowStopsAtTheNextReadWhileWritesGoOn) {
    // BRK writes three times in a row (cycles 2-4): RDY low from cycle 2 lets all three
    // through and stops the vector read.
    Vectors bus;
    bus.put(0x200, {0x00, 0x00});
    Cpu cpu(bus);
    cpu.setRegisters(regs(0x200));
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kRead);
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kRead);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cpu.step(Cpu::Rdy::kLowOnBus), Cpu::Cycle::kWrite);
    size_t before = bus.log.size();
    EXPECT_EQ(cpu.step(Cpu::Rdy::kLowOnBus), Cpu::Cycle::kStalled);
    EXPECT_EQ(bus.log.size(), before + 1) << "AEC high: the halted read is on the bus";
    EXPECT_EQ(cpu.step(Cpu::Rdy::kLowOffBus), Cpu::Cycle::kStalled);
    EXPECT_EQ(bus.log.size(), before + 1) << "AEC low: nothing read";
    EXPECT_FALSE(cpu.atInstructionStart());
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kRead);
    EXPECT_EQ(cpu.step(), Cpu::Cycle::kRead);
    EXPECT_TRUE(cpu.atInstructionStart());
    EXPECT_EQ(cpu.registers().pc, 0x3000);
    EXPECT_EQ(cpu.cycles(), Cycles(9));
    // The halted read was the vector's low byte, made again when RDY came back.
    std::vector<Access> tail(bus.log.end() - 3, bus.log.end());
    EXPECT_EQ(tail, (std::vector<Access>{{'R', 0xfffe, 0x00}, {'R', 0xfffe, 0x00}, {'R', 0xffff, 0x30}}));
}

// A CIA 1 at DC00h on top of RAM.
class CiaBus : public RamBus {
public:
    uint8_t read(uint16_t a) override { return (a >> 8) == 0xdc ? cia.read(static_cast<uint8_t>(a)) : RamBus::read(a); }
    void write(uint16_t a, uint8_t v) override {
        if ((a >> 8) == 0xdc)
            cia.write(static_cast<uint8_t>(a), v);
        else
            RamBus::write(a, v);
    }
    Cia cia;
};

TEST(Cpu6502, AHaltedReadOfTheInterruptRegisterStillClearsIt) {
    // The 6510 repeats a read halted with AEC high; the CIA sees each one.
    for (Cpu::Rdy halt : {Cpu::Rdy::kLowOnBus, Cpu::Rdy::kLowOffBus}) {
        CiaBus bus;
        bus.put(0x200, {0xad, 0x0d, 0xdc});  // LDA $DC0D
        bus.cia.write(Cia::kTaLo, 0);
        bus.cia.write(Cia::kTaHi, 0);
        bus.cia.write(Cia::kCra, 0x09);  // one-shot from 0: underflows at once
        bus.cia.tick();
        bus.cia.tick();
        Cpu cpu(bus);
        cpu.setRegisters(regs(0x200));
        cpu.step();
        cpu.step();
        cpu.step();
        cpu.step(halt);
        cpu.step();
        EXPECT_TRUE(cpu.atInstructionStart());
        EXPECT_EQ(cpu.registers().a, halt == Cpu::Rdy::kLowOnBus ? 0x00 : Cia::kIntTimerA);
    }
}

// ADC or SBC #value with A, the carry and D given: the result and the flags.
struct Arith {
    uint8_t a, p;
};
class ArithRunner {
public:
    ArithRunner() : _bus(std::make_unique<RamBus>()), _cpu(*_bus) {}
    Arith operator()(uint8_t opcode, uint8_t a, uint8_t value, bool carry, bool decimal) {
        _bus->put(0x200, {opcode, value});
        _bus->log.clear();
        uint8_t p = Cpu::kFlagU | (carry ? Cpu::kFlagC : 0) | (decimal ? Cpu::kFlagD : 0);
        _cpu.setRegisters(regs(0x200, a, 0, 0, p));
        runInstruction(_cpu);
        return {_cpu.registers().a, _cpu.registers().p};
    }

private:
    std::unique_ptr<RamBus> _bus;
    Cpu _cpu;
};

constexpr uint8_t kAdc = 0x69, kSbc = 0xe9;
constexpr uint8_t kNVZC = Cpu::kFlagN | Cpu::kFlagV | Cpu::kFlagZ | Cpu::kFlagC;

TEST(Cpu6502, BinaryAddAndSubtractSetTheFlagsOfTheirDefinition) {
    ArithRunner arith;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 2; ++c) {
                int sum = a + b + c;
                int signedSum = static_cast<int8_t>(a) + static_cast<int8_t>(b) + c;
                Arith r = arith(kAdc, static_cast<uint8_t>(a), static_cast<uint8_t>(b), c, false);
                uint8_t flags = static_cast<uint8_t>((sum > 255 ? Cpu::kFlagC : 0) | ((sum & 0xff) == 0 ? Cpu::kFlagZ : 0) |
                                                     (sum & 0x80 ? Cpu::kFlagN : 0) |
                                                     (signedSum < -128 || signedSum > 127 ? Cpu::kFlagV : 0));
                ASSERT_EQ(r.a, sum & 0xff) << a << "+" << b << "+" << c;
                ASSERT_EQ(r.p & kNVZC, flags) << a << "+" << b << "+" << c;

                int diff = a - b - (1 - c);
                int signedDiff = static_cast<int8_t>(a) - static_cast<int8_t>(b) - (1 - c);
                r = arith(kSbc, static_cast<uint8_t>(a), static_cast<uint8_t>(b), c, false);
                flags = static_cast<uint8_t>((diff >= 0 ? Cpu::kFlagC : 0) | ((diff & 0xff) == 0 ? Cpu::kFlagZ : 0) |
                                             (diff & 0x80 ? Cpu::kFlagN : 0) |
                                             (signedDiff < -128 || signedDiff > 127 ? Cpu::kFlagV : 0));
                ASSERT_EQ(r.a, diff & 0xff) << a << "-" << b << "-" << 1 - c;
                ASSERT_EQ(r.p & kNVZC, flags) << a << "-" << b << "-" << 1 - c;
            }
        }
    }
}

int bcd(int n) { return (n / 10) << 4 | (n % 10); }

TEST(Cpu6502, DecimalModeAddsAndSubtractsEveryPairOfBcdDigits) {
    ArithRunner arith;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 100; ++b) {
            for (int c = 0; c < 2; ++c) {
                Arith r = arith(kAdc, static_cast<uint8_t>(bcd(a)), static_cast<uint8_t>(bcd(b)), c, true);
                ASSERT_EQ(r.a, bcd((a + b + c) % 100)) << a << "+" << b << "+" << c;
                ASSERT_EQ((r.p & Cpu::kFlagC) != 0, a + b + c >= 100) << a << "+" << b << "+" << c;
                int diff = a - b - (1 - c);
                r = arith(kSbc, static_cast<uint8_t>(bcd(a)), static_cast<uint8_t>(bcd(b)), c, true);
                ASSERT_EQ(r.a, bcd((diff + 100) % 100)) << a << "-" << b << "-" << 1 - c;
                ASSERT_EQ((r.p & Cpu::kFlagC) != 0, diff >= 0) << a << "-" << b << "-" << 1 - c;
            }
        }
    }
}

TEST(Cpu6502, DecimalModeFlagsAreTheNmosOnes) {
    // On the NMOS 6502 Z follows the binary result; N and V the sum with its low digit
    // adjusted but not its high one; in SBC every flag is the binary one.
    struct Case {
        uint8_t opcode, a, value;
        bool carry;
        uint8_t result, flags;
    };
    constexpr uint8_t N = Cpu::kFlagN, V = Cpu::kFlagV, Z = Cpu::kFlagZ, C = Cpu::kFlagC;
    const Case cases[] = {
        {kAdc, 0x00, 0x00, false, 0x00, Z},
        {kAdc, 0x09, 0x01, false, 0x10, 0},
        {kAdc, 0x79, 0x00, true, 0x80, N | V},        // 79 + 1: the classic overflow into 80
        {kAdc, 0x99, 0x01, false, 0x00, N | C},       // 00 with Z clear: binary 9Ah; N from A0h
        {kAdc, 0x50, 0x50, false, 0x00, N | V | C},   // A0h before the high digit's adjustment
        {kAdc, 0x58, 0x46, true, 0x05, N | V | C},
        {kAdc, 0x99, 0x67, false, 0x66, Z | C},       // 66 with Z set: binary 100h
        {kSbc, 0x00, 0x01, true, 0x99, N},            // binary FFh, borrow
        {kSbc, 0x46, 0x12, true, 0x34, C},
        {kSbc, 0x40, 0x13, true, 0x27, C},
        {kSbc, 0x32, 0x02, false, 0x29, C},
        {kSbc, 0x12, 0x21, true, 0x91, N},
        {kSbc, 0x80, 0x01, true, 0x79, V | C},        // binary 7Fh: a signed overflow
        {kSbc, 0x01, 0x01, true, 0x00, Z | C},
    };
    ArithRunner arith;
    for (const Case& c : cases) {
        Arith r = arith(c.opcode, c.a, c.value, c.carry, true);
        EXPECT_EQ(r.a, c.result) << std::hex << int(c.opcode) << " " << int(c.a) << " " << int(c.value);
        EXPECT_EQ(r.p & kNVZC, c.flags) << std::hex << int(c.opcode) << " " << int(c.a) << " " << int(c.value);
    }
}

TEST(Cpu6502, AnAssembledProgramComputesWhatItShould) {
    // A multiply by shifts, a decimal sum, a checksum over two pages through (zp),Y, a
    // subroutine and the stack; it ends in JMP * and leaves its results at 0010h.
    const char* source = R"(
        * = $1000
        ldx #$ff
        txs
        ; 16-bit product of $37 and $5b at $10/$11
        lda #0
        sta $10
        sta $11
        lda #$37
        sta $20
        lda #0
        sta $21
        lda #$5b
        sta $22
        ldx #8
mul     lsr $22
        bcc +
        clc
        lda $10
        adc $20
        sta $10
        lda $11
        adc $21
        sta $11
+       asl $20
        rol $21
        dex
        bne mul
        ; 1 + 2 + ... + 20 in decimal at $12/$13
        sed
        lda #0
        sta $12
        sta $13
        sta $23
next    clc
        lda $23
        adc #1
        sta $23
        clc
        lda $12
        adc $23
        sta $12
        lda $13
        adc #0
        sta $13
        lda $23
        cmp #$20
        bne next
        cld
        ; sum and XOR of the 300-byte table at $14/$15 and $16
        jsr check
        php
        pla
        sta $17
        jmp *
check   lda #<table
        sta $30
        lda #>table
        sta $31
        lda #0
        sta $14
        sta $15
        sta $16
        ldx #0
        ldy #0
loop    lda ($30),y
        pha
        eor $16
        sta $16
        pla
        clc
        adc $14
        sta $14
        bcc +
        inc $15
+       iny
        bne +
        inc $31
        inx
+       cpx #1
        bne loop
        cpy #300-256
        bne loop
        rts
table   !for i, 0, 299 { !byte (i * 7 + 3) & $ff }
)";
    TempDir dir;
    std::vector<uint8_t> code = assembleWithAcme(dir, source);
    ASSERT_FALSE(code.empty());
    RamBus bus;
    for (size_t i = 0; i < code.size(); ++i) bus.mem[0x1000 + i] = code[i];
    Cpu cpu(bus);
    cpu.setRegisters(regs(0x1000));
    for (int i = 0; i < 100000; ++i) {
        uint16_t at = cpu.registers().pc;
        runInstruction(cpu);
        if (cpu.registers().pc == at) break;  // JMP *
    }
    ASSERT_FALSE(cpu.jammed());
    EXPECT_EQ(bus.mem[0x10] | bus.mem[0x11] << 8, 0x37 * 0x5b);
    EXPECT_EQ(bus.mem[0x12], 0x10);  // 210 in decimal
    EXPECT_EQ(bus.mem[0x13], 0x02);
    unsigned sum = 0, x = 0;
    for (unsigned i = 0; i < 300; ++i) {
        sum += (i * 7 + 3) & 0xff;
        x ^= (i * 7 + 3) & 0xff;
    }
    EXPECT_EQ(bus.mem[0x14] | bus.mem[0x15] << 8, sum);
    EXPECT_EQ(bus.mem[0x16], x);
    EXPECT_EQ(bus.mem[0x17] & (Cpu::kFlagD | Cpu::kFlagB | Cpu::kFlagU), Cpu::kFlagB | Cpu::kFlagU);
    EXPECT_EQ(cpu.registers().s, 0xff);
}

}  // namespace
