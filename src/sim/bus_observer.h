#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_bus.h"

// A bus analyser: it only watches the lines and decodes the traffic into words, so that a
// failing test reads like a trace: LISTEN 8, OPEN 0 "$", UNLISTEN, TALK 8, DATA 0,
// <91 bytes EOI>, UNTALK.
class BusObserverDevice : public SimDevice {
public:
    explicit BusObserverDevice(SimBus& bus);
    ~BusObserverDevice() override;
    BusObserverDevice(const BusObserverDevice&) = delete;
    BusObserverDevice& operator=(const BusObserverDevice&) = delete;

    // The words so far, separated by ", ".
    std::string transcript() const;
    const std::vector<std::string>& words() const { return _words; }

    Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
    void step(Nanoseconds /*now*/) override {}
    void linesChanged(Nanoseconds now) override;

private:
    enum class State { kWaitReady, kReady, kReadyForData, kEoiAnswer, kBits };
    void readyForData(Nanoseconds now);
    void startBits();
    void byteDone();
    void flushData();

    SimBus& _bus;
    Lines _lines;
    State _state = State::kWaitReady;
    Nanoseconds _readyForDataAt;
    bool _eoi = false;
    int _bits = 0;
    uint8_t _value = 0;
    std::string _data;
    bool _dataEoi = false;
    std::vector<std::string> _words;
};
