#include "link/port_survey.h"

#include <initializer_list>

#include "link/parallel_port.h"
#include "platform/port_io.h"

namespace {

const char* const kClassNames[] = {"N/A", "SPP", "PS/2", "EPP", "EPPc", "ECP"};

const char* const kEcrModeNames[] = {
    "no ECR found",  "Standard Mode", "Byte Mode", "Parallel Port FIFO Mode", "ECP FIFO Mode",
    "EPP Mode",      "Reserved",      "FIFO Test Mode", "Configuration Mode",
};

char g_eppWord[9];

// Chips differ in whether writing 1 or 0 clears the timeout bit; this does both.
void clearEppTimeout(PortIO& io, uint16_t p) {
    uint8_t s = io.in(portRegister(p, kRegStatus));
    io.out(portRegister(p, kRegStatus), static_cast<uint8_t>(s | kStatusTimeoutBit));
    io.out(portRegister(p, kRegStatus), static_cast<uint8_t>(s & ~kStatusTimeoutBit));
}

// An EPP address cycle with nobody answering times out, and the timeout can be cleared.
bool eppAnswers(PortIO& io, uint16_t p) {
    clearEppTimeout(io, p);
    io.out(portRegister(p, kRegEppAddress), 0x00);
    if (!(io.in(portRegister(p, kRegStatus)) & kStatusTimeoutBit)) return false;
    clearEppTimeout(io, p);
    return !(io.in(portRegister(p, kRegStatus)) & kStatusTimeoutBit);
}

bool readsBack(PortIO& io, uint16_t port, uint8_t value) {
    io.out(port, value);
    return io.in(port) == value;
}

// Writes AAh and 55h in turn, reading each back; both are always written.
bool patternsReadBack(PortIO& io, uint16_t port) {
    bool first = readsBack(io, port, 0xaa);
    bool second = readsBack(io, port, 0x55);
    return first && second;
}

bool ecrAnswers(PortIO& io, uint16_t p) {
    uint8_t saved = io.in(portRegister(p, kRegEcr));
    io.out(portRegister(p, kRegEcr), 0x34);
    io.out(portRegister(p, kRegControl), static_cast<uint8_t>((io.in(portRegister(p, kRegControl)) & ~0x01) | 0x02));
    bool yes = false;
    if (io.in(portRegister(p, kRegEcr)) == 0x35) {
        io.out(portRegister(p, kRegEcr), 0xd4);  // FIFO test mode
        io.in(portRegister(p, kRegEcpFifo));
        yes = patternsReadBack(io, portRegister(p, kRegEcpFifo));
    }
    io.out(portRegister(p, kRegEcr), saved);
    return yes;
}

void clearDirection(PortIO& io, uint16_t p) {
    io.out(portRegister(p, kRegControl), static_cast<uint8_t>(io.in(portRegister(p, kRegControl)) & ~kControlDirectionBit));
}

bool dataReadsBack(PortIO& io, uint16_t p) {
    clearDirection(io, p);
    return patternsReadBack(io, p);
}

bool bidirectional(PortIO& io, uint16_t p) {
    io.out(portRegister(p, kRegControl), static_cast<uint8_t>(io.in(portRegister(p, kRegControl)) | kControlDirectionBit));
    if (patternsReadBack(io, p)) return false;
    clearDirection(io, p);
    return true;
}

// Writes value to port, clears the timeout of the EPP port below, and reads port back.
bool readsBackBelowEpp(PortIO& io, uint16_t below, uint16_t port, uint8_t value) {
    io.out(port, value);
    clearEppTimeout(io, below);
    return io.in(port) == value;
}

// base lies on the EPP data registers (below + 4 to below + 7) of an EPP-capable port.
int classifyOverEpp(PortIO& io, uint16_t base, uint16_t below) {
    clearDirection(io, below);
    clearEppTimeout(io, below);
    uint16_t r3 = portRegister(base, kRegEppAddress);
    bool latched = readsBackBelowEpp(io, below, r3, 0xaa);
    if (latched) {
        clearEppTimeout(io, below);
        latched = readsBackBelowEpp(io, below, r3, 0x55);
    }
    if (latched) {
        uint16_t r1 = portRegister(base, kRegStatus);
        bool first = readsBackBelowEpp(io, below, r1, 0xaa);
        bool second = readsBackBelowEpp(io, below, r1, 0x55);
        return first && second ? kPortNone : kPortClash;
    }
    uint16_t r2 = portRegister(base, kRegControl);
    uint8_t v = io.in(r2);
    for (uint8_t value : {uint8_t{0xaa}, uint8_t{0x55}}) {
        io.out(r2, value);
        clearEppTimeout(io, below);
        if (io.in(r2) != v) return kPortClash;
    }
    return kPortNone;
}

bool isCandidate(uint16_t base) {
    for (uint16_t candidate : kCandidateBases)
        if (candidate == base) return true;
    return false;
}

bool inPrinterTable(PortIO& io, uint16_t base) {
    for (int n = 1; n <= 4 && biosPortBase(io, n); ++n)
        if (biosPortBase(io, n) == base) return true;
    return false;
}

}  // namespace

int surveyBases(PortIO& io, uint16_t bases[kMostSurveyBases]) {
    int count = 0;
    for (uint16_t base : kCandidateBases) bases[count++] = base;
    for (int n = 1; n <= 4; ++n) {
        const uint16_t base = biosPortBase(io, n);
        if (!base) break;
        bool known = isCandidate(base);
        for (int i = 6; i < count; ++i) known = known || bases[i] == base;
        if (!known) bases[count++] = base;
    }
    return count;
}

int classifyPort(PortIO& io, uint16_t base) {
    switch (base) {
    case 0x278:
    case 0x378:
        if (ecrAnswers(io, base)) return kPortECR;
        clearDirection(io, base);
        if (eppAnswers(io, base)) return kPortEPP;
        io.out(portRegister(base, kRegControl), 0x00);
        if (eppAnswers(io, base)) return kPortECP;
        break;
    case 0x26c:
    case 0x27c: {
        uint16_t below = static_cast<uint16_t>(base - 4);
        int n = classifyPort(io, below);
        if (n == kPortEPP || n == kPortECR || n == kPortECP) {
            uint16_t ecr = portRegister(base, kRegEcr);
            uint8_t saved = 0;
            if (n == kPortECR) {
                saved = io.in(ecr);
                io.out(ecr, 0x34);
            }
            int result = classifyOverEpp(io, base, below);
            if (n == kPortECR) io.out(ecr, saved);
            return result;
        }
        if (n == kPortSPP || n == kPortPS2) {
            clearDirection(io, below);
            clearDirection(io, base);
            io.out(below, 0x55);
            io.out(base, 0xaa);
            if (io.in(below) == 0xaa) return kPortMirror;
        }
        break;
    }
    case 0x3bc:
    case 0x268:
        break;
    default:
        if (!inPrinterTable(io, base)) return kPortNone;
        break;
    }
    if (!dataReadsBack(io, base)) return kPortNone;
    return bidirectional(io, base) ? kPortPS2 : kPortSPP;
}

int ecpMode(PortIO& io, uint16_t base) {
    if (classifyPort(io, base) != kPortECR) return 0;
    return (io.in(portRegister(base, kRegEcr)) >> 5) + 1;
}

const char* eppControlWord(PortIO& io, uint16_t base) {
    int on[8] = {};
    int off[8] = {};
    // Left behind when no word passes: the usual idle state (nINIT high, all else clear).
    uint8_t last = 0x04;
    for (int w = 0; w <= 0xff; ++w) {
        io.out(portRegister(base, kRegControl), static_cast<uint8_t>(w));
        if (!eppAnswers(io, base)) continue;
        for (int bit = 0; bit < 8; ++bit) ++(w & (1 << bit) ? on : off)[bit];
        last = static_cast<uint8_t>(w);
    }
    io.out(portRegister(base, kRegControl), last);
    for (int bit = 7; bit >= 0; --bit) {
        char c;
        if (on[bit] == off[bit]) c = on[bit] ? 'X' : '!';
        else if (off[bit] == 0) c = '1';
        else if (on[bit] == 0) c = '0';
        else c = '?';
        g_eppWord[7 - bit] = c;
    }
    g_eppWord[8] = '\0';
    return g_eppWord;
}

uint16_t biosPortBase(PortIO& io, int n) { return n >= 1 && n <= 4 ? io.biosPortBase(n) : 0; }

void surveyPorts(PortIO& io, FILE* console) {
    uint16_t lpt[4] = {};
    for (int n = 1; n <= 4; ++n) {
        lpt[n - 1] = biosPortBase(io, n);
        if (!lpt[n - 1]) break;
    }
    uint16_t bases[kMostSurveyBases];
    const int count = surveyBases(io, bases);
    std::fputs("checking ports...\n", console);
    for (int i = 0; i < count; ++i) {
        const uint16_t base = bases[i];
        const bool reached = io.reaches(base);
        int t = reached ? classifyPort(io, base) : kPortNone;
        if (t == kPortMirror) {
            std::fprintf(console, "\t%03xh: *** mirrored port from %03xh", base, base - 4);
        } else if (t == kPortClash) {
            std::fprintf(console, "\t%03xh: *** conflict with an EPP or ECP(EPP-Mode) port at %03xh", base,
                         base - 4);
        } else {
            std::fprintf(console, "\t%03xh: %s", base, reached ? kClassNames[t] : "not reachable this way");
            for (int n = 0; n < 4; ++n)
                if (lpt[n] == base) std::fprintf(console, " (LPT%d)", n + 1);
            if (t == kPortECP) std::fprintf(console, ", EPP enable control word: %s", eppControlWord(io, base));
            if (t == kPortECR) std::fprintf(console, ", ECP mode: %s", kEcrModeNames[ecpMode(io, base)]);
        }
        std::fputs("\n", console);
    }
    std::fflush(console);
}
