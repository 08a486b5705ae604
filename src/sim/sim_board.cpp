#include "sim/sim_board.h"

#include <deque>

#include "link/cable_wiring.h"
#include "misc/assert.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

namespace {
constexpr uint8_t kStatusIdle = 0x78;   // inputs pulled up: BUSY reads 0, the others 1
constexpr uint8_t kControlReset = kControlInitBit;  // nINIT high, every other bit clear
constexpr size_t kFifoDepth = 16;

// The cable's wiring of control bits to bus lines.
constexpr uint8_t kCtrlAtn = kCableWiring.atnMask(), kCtrlClock = kCableWiring.clockMask(),
                  kCtrlData = kCableWiring.dataMask();
constexpr uint8_t kCtrlLines = kCableWiring.lineMask();

Lines linesFromControl(uint8_t ctrl) {
    return (ctrl & kCtrlAtn ? Lines(Line::Atn) : Lines()) | (ctrl & kCtrlClock ? Lines(Line::Clock) : Lines()) |
           (ctrl & kCtrlData ? Lines(Line::Data) : Lines());
}

uint8_t controlFromLines(Lines lines) {
    return static_cast<uint8_t>((lines.has(Line::Atn) ? kCtrlAtn : 0) | (lines.has(Line::Clock) ? kCtrlClock : 0) |
                                (lines.has(Line::Data) ? kCtrlData : 0));
}
}  // namespace

class SimBoard::Port {
public:
    Port(uint16_t base, Kind kind) : _base(base), _kind(kind) {}

    uint16_t base() const { return _base; }
    bool hasEpp() const { return _kind == Kind::kEPP || _kind == Kind::kEPPControl0 || _kind == Kind::kECP; }

    bool decodes(int offset) const {
        if (offset >= kRegData && offset <= kRegControl) return true;
        if (offset >= kRegEppAddress && offset <= kRegEppData + 3) return hasEpp();
        return _kind == Kind::kECP && (offset == kRegEcpFifo || offset == kRegEcr);
    }

    // False when the port does not drive the bus for this read.
    bool read(int offset, uint8_t& value) {
        switch (offset) {
        case kRegData:
            value = dataIsInput() ? 0xff : _data;
            return true;
        case kRegStatus:
            value = status();
            return true;
        case kRegControl:
            value = _ctrl;
            if (_bus) value = static_cast<uint8_t>((_ctrl & ~kCtrlLines) | controlFromLines(_bus->lines()));
            return true;
        case kRegEcpFifo:
            value = 0xff;
            if (ecrMode() == 6 && !_fifo.empty()) {
                value = _fifo.front();
                _fifo.pop_front();
            }
            return true;
        case kRegEcr:
            value = static_cast<uint8_t>(_ecr | (_fifo.empty() ? 0x01 : 0) | (_fifo.size() == kFifoDepth ? 0x02 : 0));
            return true;
        default:  // EPP address (+3) and data (+4..+7)
            if (!eppEnabled()) return false;
            _timeout = true;  // nobody answers the cycle
            value = offset >= kRegEppData && _eppLatches ? _eppData[offset - kRegEppData] : 0xff;
            return true;
        }
    }

    void write(int offset, uint8_t value, Nanoseconds now) {
        switch (offset) {
        case kRegData:
            _data = value;
            return;
        case kRegStatus:
            if ((value & kStatusTimeoutBit) && !_timeoutSticky) _timeout = false;
            return;
        case kRegControl:
            _ctrl = value;
            if (_bus) _bus->setOutputs(0, linesFromControl(value), now);
            return;
        case kRegEcpFifo:
            if (ecrMode() == 6 && _fifo.size() < kFifoDepth) _fifo.push_back(value);
            return;
        case kRegEcr:
            _ecr = static_cast<uint8_t>(value & 0xfc);
            if (ecrMode() <= 1) _fifo.clear();  // the standard modes reset the FIFO
            return;
        default:
            if (!eppEnabled()) return;
            _timeout = true;
            if (offset >= kRegEppData) _eppData[offset - kRegEppData] = value;
            return;
        }
    }

    void plug(SimBus* bus, LoopBack loopBack) {
        _bus = bus;
        _loopBack = loopBack;
    }
    void wireStatusReadBack() { _statusReadBack = true; }
    void setEppLatches(bool latches) { _eppLatches = latches; }
    void setTimeoutSticky(bool sticky) { _timeoutSticky = sticky; }
    void setEcrMode(int mode) { _ecr = static_cast<uint8_t>((mode & 7) << 5 | 0x14); }

private:
    int ecrMode() const { return _ecr >> 5; }
    bool dataIsInput() const { return _kind != Kind::kSPP && (_ctrl & kControlDirectionBit); }

    bool eppEnabled() const {
        switch (_kind) {
        case Kind::kEPP:
            return !(_ctrl & kControlDirectionBit);
        case Kind::kEPPControl0:
            return !(_ctrl & (kControlDirectionBit | kControlInitBit));
        case Kind::kECP:
            return ecrMode() == 4;
        default:
            return false;
        }
    }

    uint8_t status() const {
        uint8_t s = kStatusIdle;
        if (hasEpp() && _timeout) s |= kStatusTimeoutBit;
        if (!_bus) return s;
        bool error = true;  // an unwired ERROR input idles high
        if (_loopBack == LoopBack::kWired) error = !dataIsInput() && (_data & kLoopBackOut);
        else if (_loopBack == LoopBack::kStuckLow) error = false;
        s = static_cast<uint8_t>(error ? s | kLoopBackIn : s & ~kLoopBackIn);
        if (_statusReadBack) {
            const Lines lines = _bus->lines();
            s = static_cast<uint8_t>(s & ~((lines.has(Line::Atn) ? kStatusReadBack.atnMask : 0) |
                                           (lines.has(Line::Clock) ? kStatusReadBack.clockMask : 0) |
                                           (lines.has(Line::Data) ? kStatusReadBack.dataMask : 0)));
        }
        return s;
    }

    uint16_t _base;
    Kind _kind;
    uint8_t _data = 0;
    uint8_t _ctrl = kControlReset;
    bool _timeout = false;
    bool _timeoutSticky = false;
    bool _eppLatches = false;
    uint8_t _eppData[4] = {0xff, 0xff, 0xff, 0xff};
    uint8_t _ecr = 0x14;
    std::deque<uint8_t> _fifo;
    SimBus* _bus = nullptr;
    LoopBack _loopBack = LoopBack::kWired;
    bool _statusReadBack = false;
};

SimBoard::SimBoard(VirtualClock& clock) : _clock(clock) {}

SimBoard::~SimBoard() = default;

std::unique_ptr<SimBoard> SimBoard::makeStandard(VirtualClock& clock, SimBus& bus) {
    auto board = std::make_unique<SimBoard>(clock);
    board->addPort(0x378, Kind::kSPP);
    board->setBiosPort(1, 0x378);
    board->plugCable(0x378, bus);
    return board;
}

void SimBoard::addPort(uint16_t base, Kind kind) { _ports.push_back(std::make_unique<Port>(base, kind)); }

void SimBoard::addMirror(uint16_t base, uint16_t of) { _mirrors.push_back({base, &portAt(of)}); }

void SimBoard::setBiosPort(int n, uint16_t base) {
    IEC_ASSERT("sim/sim_board", n >= 1 && n <= 4);
    _bios[n - 1] = base;
}

void SimBoard::plugCable(uint16_t base, SimBus& bus, LoopBack loopBack) {
    portAt(base).plug(&bus, loopBack);
}

void SimBoard::wireStatusReadBack(uint16_t base) { portAt(base).wireStatusReadBack(); }

void SimBoard::setEppDataLatches(uint16_t base, bool latches) { portAt(base).setEppLatches(latches); }

void SimBoard::setEppTimeoutSticky(uint16_t base, bool sticky) { portAt(base).setTimeoutSticky(sticky); }

void SimBoard::setEcpMode(uint16_t base, int mode) { portAt(base).setEcrMode(mode); }

SimBoard::Port& SimBoard::portAt(uint16_t base) {
    Port* found = nullptr;
    for (auto& port : _ports)
        if (port->base() == base) found = port.get();
    IEC_ASSERT("sim/sim_board", found != NULL);
    return *found;
}

template <typename Visit>
void SimBoard::forEachDecoder(uint16_t address, Visit visit) {
    for (auto& port : _ports) {
        int offset = address - port->base();
        if (port->decodes(offset)) visit(*port, offset);
    }
    for (const Alias& alias : _mirrors) {
        int offset = address - alias.base;
        if (offset >= kRegData && offset <= kRegEppAddress) visit(*alias.port, offset);
    }
}

uint8_t SimBoard::in(uint16_t port) {
    _clock.advance(kAccess);
    uint8_t result = 0xff;
    forEachDecoder(port, [&result](Port& p, int offset) {
        uint8_t value;
        if (p.read(offset, value)) result &= value;
    });
    return result;
}

void SimBoard::out(uint16_t port, uint8_t value) {
    _clock.advance(kAccess);
    Nanoseconds now = _clock.now();
    forEachDecoder(port, [value, now](Port& p, int offset) { p.write(offset, value, now); });
    // A line change was told to every device on the bus, a peer process among them, which
    // may have taken real time to answer: that time is theirs, not the drive's.
    _clock.skipRealTime();
}

uint16_t SimBoard::biosPortBase(int n) { return n >= 1 && n <= 4 ? _bios[n - 1] : 0; }
