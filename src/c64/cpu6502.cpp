#include "c64/cpu6502.h"

#include <array>

namespace {

enum class Op : uint8_t {
    kJam,
    kAdc, kAnd, kAsl, kBcc, kBcs, kBeq, kBit, kBmi, kBne, kBpl, kBrk, kBvc, kBvs, kClc,
    kCld, kCli, kClv, kCmp, kCpx, kCpy, kDec, kDex, kDey, kEor, kInc, kInx, kIny, kJmp,
    kJsr, kLda, kLdx, kLdy, kLsr, kNop, kOra, kPha, kPhp, kPla, kPlp, kRol, kRor, kRti,
    kRts, kSbc, kSec, kSed, kSei, kSta, kStx, kSty, kTax, kTay, kTsx, kTxa, kTxs, kTya,
};

// kSpecial: the stack operations, BRK and JMP, each with a cycle sequence of its own.
enum class Mode : uint8_t { kImp, kAcc, kImm, kZp, kZpX, kZpY, kAbs, kAbsX, kAbsY, kIndX, kIndY, kRel, kSpecial };

enum class Kind : uint8_t { kOther, kRead, kWrite, kModify };

struct Info {
    Op op = Op::kJam;
    Mode mode = Mode::kImp;
    Kind kind = Kind::kOther;
    uint8_t writes = 0;  // bit t: cycle t writes
};

constexpr Kind kindOf(Op op) {
    switch (op) {
    case Op::kAdc: case Op::kAnd: case Op::kBit: case Op::kCmp: case Op::kCpx: case Op::kCpy:
    case Op::kEor: case Op::kLda: case Op::kLdx: case Op::kLdy: case Op::kOra: case Op::kSbc:
        return Kind::kRead;
    case Op::kSta: case Op::kStx: case Op::kSty:
        return Kind::kWrite;
    case Op::kAsl: case Op::kDec: case Op::kInc: case Op::kLsr: case Op::kRol: case Op::kRor:
        return Kind::kModify;
    default:
        return Kind::kOther;
    }
}

// The cycle of the operand access (a write's only one, a read-modify-write's first) once
// its address is ready, with no page crossing.
constexpr int accessCycle(Mode mode) {
    switch (mode) {
    case Mode::kZp: return 2;
    case Mode::kZpX: case Mode::kZpY: case Mode::kAbs: return 3;
    case Mode::kAbsX: case Mode::kAbsY: return 4;  // writes always take the fix-up cycle
    case Mode::kIndX: case Mode::kIndY: return 5;
    default: return 0;
    }
}

constexpr uint8_t writeMask(Op op, Mode mode, Kind kind) {
    int at = accessCycle(mode);
    if (kind == Kind::kWrite) return static_cast<uint8_t>(1u << at);
    if (kind == Kind::kModify && mode != Mode::kAcc) return static_cast<uint8_t>(3u << (at + 1));
    switch (op) {
    case Op::kPha: case Op::kPhp: return 1u << 2;
    case Op::kJsr: return 3u << 3;
    case Op::kBrk: return 7u << 2;
    default: return 0;
    }
}

struct Def {
    uint8_t opcode;
    Op op;
    Mode mode;
};

// The documented opcodes, as the data sheet lists them.
constexpr Def kDefs[] = {
    {0x69, Op::kAdc, Mode::kImm}, {0x65, Op::kAdc, Mode::kZp}, {0x75, Op::kAdc, Mode::kZpX},
    {0x6d, Op::kAdc, Mode::kAbs}, {0x7d, Op::kAdc, Mode::kAbsX}, {0x79, Op::kAdc, Mode::kAbsY},
    {0x61, Op::kAdc, Mode::kIndX}, {0x71, Op::kAdc, Mode::kIndY},
    {0x29, Op::kAnd, Mode::kImm}, {0x25, Op::kAnd, Mode::kZp}, {0x35, Op::kAnd, Mode::kZpX},
    {0x2d, Op::kAnd, Mode::kAbs}, {0x3d, Op::kAnd, Mode::kAbsX}, {0x39, Op::kAnd, Mode::kAbsY},
    {0x21, Op::kAnd, Mode::kIndX}, {0x31, Op::kAnd, Mode::kIndY},
    {0x0a, Op::kAsl, Mode::kAcc}, {0x06, Op::kAsl, Mode::kZp}, {0x16, Op::kAsl, Mode::kZpX},
    {0x0e, Op::kAsl, Mode::kAbs}, {0x1e, Op::kAsl, Mode::kAbsX},
    {0x90, Op::kBcc, Mode::kRel}, {0xb0, Op::kBcs, Mode::kRel}, {0xf0, Op::kBeq, Mode::kRel},
    {0x30, Op::kBmi, Mode::kRel}, {0xd0, Op::kBne, Mode::kRel}, {0x10, Op::kBpl, Mode::kRel},
    {0x50, Op::kBvc, Mode::kRel}, {0x70, Op::kBvs, Mode::kRel},
    {0x24, Op::kBit, Mode::kZp}, {0x2c, Op::kBit, Mode::kAbs},
    {0x00, Op::kBrk, Mode::kSpecial},
    {0x18, Op::kClc, Mode::kImp}, {0xd8, Op::kCld, Mode::kImp}, {0x58, Op::kCli, Mode::kImp},
    {0xb8, Op::kClv, Mode::kImp},
    {0xc9, Op::kCmp, Mode::kImm}, {0xc5, Op::kCmp, Mode::kZp}, {0xd5, Op::kCmp, Mode::kZpX},
    {0xcd, Op::kCmp, Mode::kAbs}, {0xdd, Op::kCmp, Mode::kAbsX}, {0xd9, Op::kCmp, Mode::kAbsY},
    {0xc1, Op::kCmp, Mode::kIndX}, {0xd1, Op::kCmp, Mode::kIndY},
    {0xe0, Op::kCpx, Mode::kImm}, {0xe4, Op::kCpx, Mode::kZp}, {0xec, Op::kCpx, Mode::kAbs},
    {0xc0, Op::kCpy, Mode::kImm}, {0xc4, Op::kCpy, Mode::kZp}, {0xcc, Op::kCpy, Mode::kAbs},
    {0xc6, Op::kDec, Mode::kZp}, {0xd6, Op::kDec, Mode::kZpX}, {0xce, Op::kDec, Mode::kAbs},
    {0xde, Op::kDec, Mode::kAbsX},
    {0xca, Op::kDex, Mode::kImp}, {0x88, Op::kDey, Mode::kImp},
    {0x49, Op::kEor, Mode::kImm}, {0x45, Op::kEor, Mode::kZp}, {0x55, Op::kEor, Mode::kZpX},
    {0x4d, Op::kEor, Mode::kAbs}, {0x5d, Op::kEor, Mode::kAbsX}, {0x59, Op::kEor, Mode::kAbsY},
    {0x41, Op::kEor, Mode::kIndX}, {0x51, Op::kEor, Mode::kIndY},
    {0xe6, Op::kInc, Mode::kZp}, {0xf6, Op::kInc, Mode::kZpX}, {0xee, Op::kInc, Mode::kAbs},
    {0xfe, Op::kInc, Mode::kAbsX},
    {0xe8, Op::kInx, Mode::kImp}, {0xc8, Op::kIny, Mode::kImp},
    {0x4c, Op::kJmp, Mode::kSpecial}, {0x6c, Op::kJmp, Mode::kSpecial},
    {0x20, Op::kJsr, Mode::kSpecial},
    {0xa9, Op::kLda, Mode::kImm}, {0xa5, Op::kLda, Mode::kZp}, {0xb5, Op::kLda, Mode::kZpX},
    {0xad, Op::kLda, Mode::kAbs}, {0xbd, Op::kLda, Mode::kAbsX}, {0xb9, Op::kLda, Mode::kAbsY},
    {0xa1, Op::kLda, Mode::kIndX}, {0xb1, Op::kLda, Mode::kIndY},
    {0xa2, Op::kLdx, Mode::kImm}, {0xa6, Op::kLdx, Mode::kZp}, {0xb6, Op::kLdx, Mode::kZpY},
    {0xae, Op::kLdx, Mode::kAbs}, {0xbe, Op::kLdx, Mode::kAbsY},
    {0xa0, Op::kLdy, Mode::kImm}, {0xa4, Op::kLdy, Mode::kZp}, {0xb4, Op::kLdy, Mode::kZpX},
    {0xac, Op::kLdy, Mode::kAbs}, {0xbc, Op::kLdy, Mode::kAbsX},
    {0x4a, Op::kLsr, Mode::kAcc}, {0x46, Op::kLsr, Mode::kZp}, {0x56, Op::kLsr, Mode::kZpX},
    {0x4e, Op::kLsr, Mode::kAbs}, {0x5e, Op::kLsr, Mode::kAbsX},
    {0xea, Op::kNop, Mode::kImp},
    {0x09, Op::kOra, Mode::kImm}, {0x05, Op::kOra, Mode::kZp}, {0x15, Op::kOra, Mode::kZpX},
    {0x0d, Op::kOra, Mode::kAbs}, {0x1d, Op::kOra, Mode::kAbsX}, {0x19, Op::kOra, Mode::kAbsY},
    {0x01, Op::kOra, Mode::kIndX}, {0x11, Op::kOra, Mode::kIndY},
    {0x48, Op::kPha, Mode::kSpecial}, {0x08, Op::kPhp, Mode::kSpecial},
    {0x68, Op::kPla, Mode::kSpecial}, {0x28, Op::kPlp, Mode::kSpecial},
    {0x2a, Op::kRol, Mode::kAcc}, {0x26, Op::kRol, Mode::kZp}, {0x36, Op::kRol, Mode::kZpX},
    {0x2e, Op::kRol, Mode::kAbs}, {0x3e, Op::kRol, Mode::kAbsX},
    {0x6a, Op::kRor, Mode::kAcc}, {0x66, Op::kRor, Mode::kZp}, {0x76, Op::kRor, Mode::kZpX},
    {0x6e, Op::kRor, Mode::kAbs}, {0x7e, Op::kRor, Mode::kAbsX},
    {0x40, Op::kRti, Mode::kSpecial}, {0x60, Op::kRts, Mode::kSpecial},
    {0xe9, Op::kSbc, Mode::kImm}, {0xe5, Op::kSbc, Mode::kZp}, {0xf5, Op::kSbc, Mode::kZpX},
    {0xed, Op::kSbc, Mode::kAbs}, {0xfd, Op::kSbc, Mode::kAbsX}, {0xf9, Op::kSbc, Mode::kAbsY},
    {0xe1, Op::kSbc, Mode::kIndX}, {0xf1, Op::kSbc, Mode::kIndY},
    {0x38, Op::kSec, Mode::kImp}, {0xf8, Op::kSed, Mode::kImp}, {0x78, Op::kSei, Mode::kImp},
    {0x85, Op::kSta, Mode::kZp}, {0x95, Op::kSta, Mode::kZpX}, {0x8d, Op::kSta, Mode::kAbs},
    {0x9d, Op::kSta, Mode::kAbsX}, {0x99, Op::kSta, Mode::kAbsY}, {0x81, Op::kSta, Mode::kIndX},
    {0x91, Op::kSta, Mode::kIndY},
    {0x86, Op::kStx, Mode::kZp}, {0x96, Op::kStx, Mode::kZpY}, {0x8e, Op::kStx, Mode::kAbs},
    {0x84, Op::kSty, Mode::kZp}, {0x94, Op::kSty, Mode::kZpX}, {0x8c, Op::kSty, Mode::kAbs},
    {0xaa, Op::kTax, Mode::kImp}, {0xa8, Op::kTay, Mode::kImp}, {0xba, Op::kTsx, Mode::kImp},
    {0x8a, Op::kTxa, Mode::kImp}, {0x9a, Op::kTxs, Mode::kImp}, {0x98, Op::kTya, Mode::kImp},
};

constexpr std::array<Info, 256> makeTable() {
    std::array<Info, 256> table{};
    for (const Def& d : kDefs) {
        Kind kind = kindOf(d.op);
        table[d.opcode] = {d.op, d.mode, kind, writeMask(d.op, d.mode, kind)};
    }
    return table;
}

constexpr std::array<Info, 256> kTable = makeTable();
static_assert(sizeof(kDefs) / sizeof(kDefs[0]) == 151, "the NMOS 6502 documents 151 opcodes");

constexpr uint16_t kNmiVector = 0xfffa, kResetVector = 0xfffc, kIrqVector = 0xfffe;

}  // namespace

bool Cpu6502::documented(uint8_t opcode) { return kTable[opcode].op != Op::kJam; }

bool Cpu6502::writesInCycle(uint8_t opcode, int t) {
    return t >= 0 && t < 8 && ((kTable[opcode].writes >> t) & 1u) != 0;
}

void Cpu6502::reset() {
    _s.t = 0;
    _s.tail = 0xff;
    _s.next = Entry::kReset;
    _s.jammed = false;
    _s.nmiEdge = false;
}

Cpu6502::Cycle Cpu6502::step(Rdy rdy) {
    _cycles += Cycles(1);
    if (_s.jammed) return Cycle::kJammed;
    bool writing = _s.t != 0 && _s.entry != Entry::kReset && writesInCycle(_s.op, _s.t);
    if (rdy != Rdy::kHigh && !writing) {
        if (rdy == Rdy::kLowOnBus) {
            // The halted read reaches the bus (an I/O chip sees it), and the CPU repeats it.
            State held = _s;
            execute();
            _s = held;
        }
        return Cycle::kStalled;
    }
    bool seen = _s.poll;
    _s.holdPoll = false;
    bool last = execute();
    if (!_s.holdPoll) _s.poll = _s.nmiEdge || (_irqLine && !(_s.r.p & kFlagI));
    if (last) {
        _s.t = 0;
        _s.tail = 0xff;
        // An interrupt entry (or BRK) always lets the handler's first instruction run.
        if (seen && _s.next == Entry::kNone && _s.op != 0x00) _s.next = Entry::kInterrupt;
    } else {
        ++_s.t;
    }
    return writing ? Cycle::kWrite : Cycle::kRead;
}

bool Cpu6502::execute() {
    if (_s.t == 0) return fetch();
    const Info& info = kTable[_s.op];
    if (_s.entry != Entry::kNone || info.op == Op::kBrk) return entry();
    if (_s.t >= _s.tail) return operand();
    Registers& r = _s.r;
    switch (info.mode) {
    case Mode::kImp:
        rd(r.pc);
        implied();
        return true;
    case Mode::kAcc:
        rd(r.pc);
        r.a = modify(r.a);
        return true;
    case Mode::kImm:
        _s.addr = r.pc++;
        _s.tail = 1;
        return operand();
    case Mode::kZp:
        _s.addr = rd(r.pc++);
        _s.tail = 2;
        return false;
    case Mode::kZpX:
    case Mode::kZpY:
        if (_s.t == 1) {
            _s.addr = rd(r.pc++);
        } else {
            rd(_s.addr);
            _s.addr = static_cast<uint8_t>(_s.addr + (info.mode == Mode::kZpX ? r.x : r.y));
            _s.tail = 3;
        }
        return false;
    case Mode::kAbs:
        if (_s.t == 1) {
            _s.addr = rd(r.pc++);
        } else {
            _s.addr = static_cast<uint16_t>(_s.addr | rd(r.pc++) << 8);
            _s.tail = 3;
        }
        return false;
    case Mode::kAbsX:
    case Mode::kAbsY:
    case Mode::kIndY: {
        // The index goes into the low byte first; the high byte is fixed a cycle later.
        int base = info.mode == Mode::kIndY ? 2 : 1;
        uint8_t index = info.mode == Mode::kAbsX ? r.x : r.y;
        if (_s.t < base + 1) {
            if (info.mode == Mode::kIndY && _s.t == 1)
                _s.ptr = rd(r.pc++);
            else
                _s.addr = info.mode == Mode::kIndY ? rd(_s.ptr) : rd(r.pc++);
            return false;
        }
        if (_s.t == base + 1) {
            uint8_t high = info.mode == Mode::kIndY ? rd(static_cast<uint8_t>(_s.ptr + 1)) : rd(r.pc++);
            unsigned low = (_s.addr & 0xffu) + index;
            _s.fix = low > 0xff;
            _s.addr = static_cast<uint16_t>(high << 8 | (low & 0xff));
            return false;
        }
        if (info.kind == Kind::kRead && !_s.fix) {
            _s.tail = _s.t;
            return operand();
        }
        rd(_s.addr);
        if (_s.fix) _s.addr = static_cast<uint16_t>(_s.addr + 0x100);
        _s.tail = static_cast<uint8_t>(_s.t + 1);
        return false;
    }
    case Mode::kIndX:
        switch (_s.t) {
        case 1: _s.ptr = rd(r.pc++); break;
        case 2:
            rd(_s.ptr);
            _s.ptr = static_cast<uint8_t>(_s.ptr + r.x);
            break;
        case 3: _s.addr = rd(_s.ptr); break;
        default:
            _s.addr = static_cast<uint16_t>(_s.addr | rd(static_cast<uint8_t>(_s.ptr + 1)) << 8);
            _s.tail = 5;
            break;
        }
        return false;
    case Mode::kRel:
        return branch();
    case Mode::kSpecial:
        return special();
    }
    return true;
}

bool Cpu6502::fetch() {
    Registers& r = _s.r;
    _s.entry = _s.next;
    _s.next = Entry::kNone;
    if (_s.entry != Entry::kNone) {
        // An interrupt or reset reads the opcode and throws it away, PC unchanged.
        rd(r.pc);
        _s.op = 0x00;
        return false;
    }
    _s.op = rd(r.pc++);
    if (!documented(_s.op)) {
        _s.jammed = true;
        r.pc--;
    }
    return false;
}

bool Cpu6502::operand() {
    const Info& info = kTable[_s.op];
    int k = _s.t - _s.tail;
    if (info.kind == Kind::kRead) {
        load(rd(_s.addr));
        return true;
    }
    if (info.kind == Kind::kWrite) {
        wr(_s.addr, stored());
        return true;
    }
    // Read, write the old value back, write the new one.
    if (k == 0) {
        _s.data = rd(_s.addr);
        return false;
    }
    if (k == 1) {
        wr(_s.addr, _s.data);
        _s.data = modify(_s.data);
        return false;
    }
    wr(_s.addr, _s.data);
    return true;
}

bool Cpu6502::branch() {
    Registers& r = _s.r;
    if (_s.t == 1) {
        _s.data = rd(r.pc++);
        bool taken = false;
        switch (kTable[_s.op].op) {
        case Op::kBpl: taken = !(r.p & kFlagN); break;
        case Op::kBmi: taken = r.p & kFlagN; break;
        case Op::kBvc: taken = !(r.p & kFlagV); break;
        case Op::kBvs: taken = r.p & kFlagV; break;
        case Op::kBcc: taken = !(r.p & kFlagC); break;
        case Op::kBcs: taken = r.p & kFlagC; break;
        case Op::kBne: taken = !(r.p & kFlagZ); break;
        default: taken = r.p & kFlagZ; break;
        }
        // Taken, it samples interrupts before this cycle and not after it: a branch that
        // stays in its page ends on the sample of its opcode fetch.
        _s.holdPoll = taken;
        return !taken;
    }
    rd(r.pc);
    if (_s.t == 2) {
        uint16_t target = static_cast<uint16_t>(r.pc + static_cast<int8_t>(_s.data));
        if ((target & 0xff00) == (r.pc & 0xff00)) {
            r.pc = target;
            return true;
        }
        _s.addr = target;
        r.pc = static_cast<uint16_t>((r.pc & 0xff00) | (target & 0xff));
        return false;
    }
    r.pc = _s.addr;
    return true;
}

bool Cpu6502::entry() {
    Registers& r = _s.r;
    bool reset = _s.entry == Entry::kReset;
    switch (_s.t) {
    case 1:
        rd(r.pc);
        if (_s.entry == Entry::kNone) r.pc++;  // BRK skips a padding byte
        return false;
    case 2:
    case 3:
    case 4: {
        uint8_t value = _s.t == 2 ? static_cast<uint8_t>(r.pc >> 8)
                        : _s.t == 3 ? static_cast<uint8_t>(r.pc)
                                    : static_cast<uint8_t>(r.p | kFlagU | (_s.entry == Entry::kNone ? kFlagB : 0));
        if (reset) {
            pull();  // reset goes through the pushes with the write line held high
            r.s--;
        } else {
            push(value);
        }
        if (_s.t == 4) {
            // An NMI that has come by now takes over the vector, even that of a BRK.
            if (reset) {
                _s.addr = kResetVector;
            } else if (_s.nmiEdge) {
                _s.nmiEdge = false;
                _s.addr = kNmiVector;
            } else {
                _s.addr = kIrqVector;
            }
        }
        return false;
    }
    case 5:
        _s.data = rd(_s.addr);
        r.p |= kFlagI;
        return false;
    default:
        r.pc = static_cast<uint16_t>(_s.data | rd(static_cast<uint16_t>(_s.addr + 1)) << 8);
        _s.entry = Entry::kNone;
        return true;
    }
}

bool Cpu6502::special() {
    Registers& r = _s.r;
    switch (_s.op) {
    case 0x4c:  // JMP abs
        if (_s.t == 1) {
            _s.addr = rd(r.pc++);
            return false;
        }
        r.pc = static_cast<uint16_t>(_s.addr | rd(r.pc) << 8);
        return true;
    case 0x6c:  // JMP (ind): the pointer's high byte comes from the same page
        switch (_s.t) {
        case 1: _s.ptr = rd(r.pc++); return false;
        case 2: _s.ptr = static_cast<uint16_t>(_s.ptr | rd(r.pc++) << 8); return false;
        case 3: _s.data = rd(_s.ptr); return false;
        default:
            r.pc = static_cast<uint16_t>(
                _s.data | rd(static_cast<uint16_t>((_s.ptr & 0xff00) | ((_s.ptr + 1) & 0xff))) << 8);
            return true;
        }
    case 0x20:  // JSR
        switch (_s.t) {
        case 1: _s.addr = rd(r.pc++); return false;
        case 2: pull(); return false;
        case 3: push(static_cast<uint8_t>(r.pc >> 8)); return false;
        case 4: push(static_cast<uint8_t>(r.pc)); return false;
        default: r.pc = static_cast<uint16_t>(_s.addr | rd(r.pc) << 8); return true;
        }
    case 0x60:  // RTS
        switch (_s.t) {
        case 1: rd(r.pc); return false;
        case 2: pull(); r.s++; return false;
        case 3: _s.addr = pull(); r.s++; return false;
        case 4: r.pc = static_cast<uint16_t>(_s.addr | pull() << 8); return false;
        default: rd(r.pc++); return true;
        }
    case 0x40:  // RTI
        switch (_s.t) {
        case 1: rd(r.pc); return false;
        case 2: pull(); r.s++; return false;
        case 3: r.p = static_cast<uint8_t>((pull() & ~kFlagB) | kFlagU); r.s++; return false;
        case 4: _s.addr = pull(); r.s++; return false;
        default: r.pc = static_cast<uint16_t>(_s.addr | pull() << 8); return true;
        }
    case 0x48:  // PHA
    case 0x08:  // PHP
        if (_s.t == 1) {
            rd(r.pc);
            return false;
        }
        push(_s.op == 0x48 ? r.a : static_cast<uint8_t>(r.p | kFlagB | kFlagU));
        return true;
    default:  // PLA, PLP
        if (_s.t == 1) {
            rd(r.pc);
            return false;
        }
        if (_s.t == 2) {
            pull();
            r.s++;
            return false;
        }
        if (_s.op == 0x68) {
            r.a = pull();
            nz(r.a);
        } else {
            r.p = static_cast<uint8_t>((pull() & ~kFlagB) | kFlagU);
        }
        return true;
    }
}

void Cpu6502::implied() {
    Registers& r = _s.r;
    switch (kTable[_s.op].op) {
    case Op::kClc: r.p &= ~kFlagC; break;
    case Op::kCld: r.p &= ~kFlagD; break;
    case Op::kCli: r.p &= ~kFlagI; break;
    case Op::kClv: r.p &= ~kFlagV; break;
    case Op::kSec: r.p |= kFlagC; break;
    case Op::kSed: r.p |= kFlagD; break;
    case Op::kSei: r.p |= kFlagI; break;
    case Op::kDex: nz(--r.x); break;
    case Op::kDey: nz(--r.y); break;
    case Op::kInx: nz(++r.x); break;
    case Op::kIny: nz(++r.y); break;
    case Op::kTax: nz(r.x = r.a); break;
    case Op::kTay: nz(r.y = r.a); break;
    case Op::kTsx: nz(r.x = r.s); break;
    case Op::kTxa: nz(r.a = r.x); break;
    case Op::kTxs: r.s = r.x; break;
    case Op::kTya: nz(r.a = r.y); break;
    default: break;  // NOP
    }
}

void Cpu6502::load(uint8_t value) {
    Registers& r = _s.r;
    switch (kTable[_s.op].op) {
    case Op::kLda: nz(r.a = value); break;
    case Op::kLdx: nz(r.x = value); break;
    case Op::kLdy: nz(r.y = value); break;
    case Op::kAnd: nz(r.a &= value); break;
    case Op::kOra: nz(r.a |= value); break;
    case Op::kEor: nz(r.a ^= value); break;
    case Op::kAdc: adc(value); break;
    case Op::kSbc: sbc(value); break;
    case Op::kCmp: compare(r.a, value); break;
    case Op::kCpx: compare(r.x, value); break;
    case Op::kCpy: compare(r.y, value); break;
    default:  // BIT
        setFlag(kFlagZ, (r.a & value) == 0);
        r.p = static_cast<uint8_t>((r.p & ~(kFlagN | kFlagV)) | (value & (kFlagN | kFlagV)));
        break;
    }
}

uint8_t Cpu6502::modify(uint8_t value) {
    unsigned carry = _s.r.p & kFlagC;
    unsigned result = value;
    switch (kTable[_s.op].op) {
    case Op::kAsl:
        setFlag(kFlagC, value & 0x80);
        result = value << 1;
        break;
    case Op::kLsr:
        setFlag(kFlagC, value & 1);
        result = value >> 1;
        break;
    case Op::kRol:
        setFlag(kFlagC, value & 0x80);
        result = (value << 1) | carry;
        break;
    case Op::kRor:
        setFlag(kFlagC, value & 1);
        result = (value >> 1) | (carry << 7);
        break;
    case Op::kInc: result = value + 1u; break;
    default: result = value - 1u; break;  // DEC
    }
    auto out = static_cast<uint8_t>(result);
    nz(out);
    return out;
}

uint8_t Cpu6502::stored() const {
    switch (kTable[_s.op].op) {
    case Op::kStx: return _s.r.x;
    case Op::kSty: return _s.r.y;
    default: return _s.r.a;
    }
}

void Cpu6502::adc(uint8_t value) {
    Registers& r = _s.r;
    unsigned carry = r.p & kFlagC;
    unsigned binary = r.a + value + carry;
    if (!(r.p & kFlagD)) {
        setFlag(kFlagV, (~(r.a ^ value) & (r.a ^ binary) & 0x80) != 0);
        setFlag(kFlagC, binary > 0xff);
        nz(r.a = static_cast<uint8_t>(binary));
        return;
    }
    // NMOS decimal mode: Z comes from the binary sum, N and V from the sum after the low
    // digit's adjustment but before the high digit's, C from the fully adjusted sum.
    int low = (r.a & 0x0f) + (value & 0x0f) + static_cast<int>(carry);
    if (low >= 0x0a) low = ((low + 0x06) & 0x0f) + 0x10;
    int sum = (r.a & 0xf0) + (value & 0xf0) + low;
    int signedSum = static_cast<int8_t>(r.a & 0xf0) + static_cast<int8_t>(value & 0xf0) + low;
    setFlag(kFlagZ, (binary & 0xff) == 0);
    setFlag(kFlagN, sum & 0x80);
    setFlag(kFlagV, signedSum < -128 || signedSum > 127);
    if (sum >= 0xa0) sum += 0x60;
    setFlag(kFlagC, sum >= 0x100);
    r.a = static_cast<uint8_t>(sum);
}

void Cpu6502::sbc(uint8_t value) {
    Registers& r = _s.r;
    int borrow = (r.p & kFlagC) ? 0 : 1;
    int binary = r.a - value - borrow;
    // NMOS decimal mode sets every flag as the binary subtraction does.
    setFlag(kFlagV, ((r.a ^ value) & (r.a ^ binary) & 0x80) != 0);
    setFlag(kFlagC, binary >= 0);
    nz(static_cast<uint8_t>(binary));
    if (!(r.p & kFlagD)) {
        r.a = static_cast<uint8_t>(binary);
        return;
    }
    int low = (r.a & 0x0f) - (value & 0x0f) - borrow;
    if (low < 0) low = ((low - 0x06) & 0x0f) - 0x10;
    int result = (r.a & 0xf0) - (value & 0xf0) + low;
    if (result < 0) result -= 0x60;
    r.a = static_cast<uint8_t>(result);
}

void Cpu6502::compare(uint8_t reg, uint8_t value) {
    setFlag(kFlagC, reg >= value);
    nz(static_cast<uint8_t>(reg - value));
}

void Cpu6502::nz(uint8_t value) {
    setFlag(kFlagZ, value == 0);
    setFlag(kFlagN, value & 0x80);
}

void Cpu6502::setFlag(uint8_t flag, bool on) {
    if (on)
        _s.r.p |= flag;
    else
        _s.r.p = static_cast<uint8_t>(_s.r.p & ~flag);
}
