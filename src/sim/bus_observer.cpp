#include "sim/bus_observer.h"

#include <cstdio>

#include "link/bus_commands.h"
#include "link/bus_timing.h"

namespace {

constexpr size_t kQuotedBytes = 40;

std::string commandWord(uint8_t b) {
    char word[32];
    int sa = busSecondary(b);
    if (b == kBusUnlisten)
        std::snprintf(word, sizeof word, "UNLISTEN");
    else if (b == kBusUntalk)
        std::snprintf(word, sizeof word, "UNTALK");
    else if (busIsListen(b))
        std::snprintf(word, sizeof word, "LISTEN %d", busDevice(b));
    else if (busIsTalk(b))
        std::snprintf(word, sizeof word, "TALK %d", busDevice(b));
    else switch (busKind(b)) {
    case kBusData: std::snprintf(word, sizeof word, "DATA %d", sa); break;
    case kBusClose: std::snprintf(word, sizeof word, "CLOSE %d", sa); break;
    case kBusOpen: std::snprintf(word, sizeof word, "OPEN %d", sa); break;
    default: std::snprintf(word, sizeof word, "$%02X", b); break;
    }
    return word;
}

}  // namespace

BusObserverDevice::BusObserverDevice(SimBus& bus) : _bus(bus), _lines(bus.lines()) { bus.attach(this); }

BusObserverDevice::~BusObserverDevice() { _bus.detach(this); }

std::string BusObserverDevice::transcript() const {
    std::string out;
    for (const std::string& w : _words) out.append(out.empty() ? "" : ", ").append(w);
    if (!_data.empty()) out.append(out.empty() ? "" : ", ").append("<").append(std::to_string(_data.size())).append(" bytes so far>");
    return out;
}

void BusObserverDevice::flushData() {
    if (_data.empty()) return;
    bool printable = _data.size() <= kQuotedBytes;
    for (char c : _data)
        if (c < 0x20 || c > 0x7e) printable = false;
    std::string word;
    if (printable) {
        word.append(1, '"').append(_data).append(1, '"');
        if (_dataEoi) word.append(" EOI");
    } else {
        word.append("<").append(std::to_string(_data.size())).append(_dataEoi ? " bytes EOI>" : " bytes>");
    }
    // A name follows its OPEN in the same word.
    if (!_words.empty() && _words.back().rfind("OPEN ", 0) == 0 && printable)
        _words.back().append(" ").append(word);
    else
        _words.push_back(word);
    _data.clear();
    _dataEoi = false;
}

void BusObserverDevice::byteDone() {
    if (_lines & Line::Atn) {
        flushData();
        _words.push_back(commandWord(_value));
    } else {
        _data += static_cast<char>(_value);
        _dataEoi = _dataEoi || _eoi;
    }
    _state = State::kWaitReady;
}

void BusObserverDevice::readyForData(Nanoseconds now) {
    _state = State::kReadyForData;
    _readyForDataAt = now;
}

void BusObserverDevice::startBits() {
    _state = State::kBits;
    _bits = 0;
    _value = 0;
}

void BusObserverDevice::linesChanged(Nanoseconds now) {
    const Lines before = _lines;
    _lines = _bus.lines();
    const Lines changed = before ^ _lines;
    if (changed & Line::Atn) {
        if (_lines & Line::Atn) flushData();
        _state = State::kWaitReady;
    }
    bool clock = _lines.has(Line::Clock), data = _lines.has(Line::Data);
    bool clockChanged = changed.has(Line::Clock), dataChanged = changed.has(Line::Data);
    switch (_state) {
    case State::kWaitReady:
        if (clockChanged && !clock) {
            _state = State::kReady;
            _eoi = false;
            if (!data) readyForData(now);
        }
        break;
    case State::kReady:
        if (clockChanged && clock) {
            _state = State::kWaitReady;  // the turnaround, not a byte
        } else if (dataChanged && !data) {
            readyForData(now);
        }
        break;
    case State::kReadyForData:
        if (clockChanged && clock) {
            startBits();
        } else if (dataChanged && data && now - _readyForDataAt >= Nanoseconds(kTyeMinNs)) {
            _eoi = true;
            _state = State::kEoiAnswer;
        }
        break;
    case State::kEoiAnswer:
        if (clockChanged && clock) startBits();
        break;
    case State::kBits:
        if (clockChanged && !clock) {
            if (!data) _value = static_cast<uint8_t>(_value | 1 << _bits);
            if (++_bits == 8) byteDone();
        }
        break;
    }
}
