#include "sim/listener_device.h"

#include "link/bus_commands.h"
#include "link/bus_timing.h"

using namespace time_literals;

namespace {
constexpr Nanoseconds kReaction = 5_us;
}  // namespace

SimListenerDevice::SimListenerDevice(SimBus& bus, int device) : SimActor(bus, kReaction), _device(device) {}

void SimListenerDevice::onLinesChanged(Lines before, Lines after) {
    // Every device answers the falling edge of ATN, whatever it was doing.
    if (!before.has(Line::Atn) && after.has(Line::Atn)) restart(underAtn());
}

SimTask<int> SimListenerDevice::receive(bool& eoi) {
    eoi = false;
    bool atn = lines().has(Line::Atn);
    co_await until(Line::Clock, Lines());
    if (lines().has(Line::Atn) != atn) co_return -1;
    setOutputs(Lines());  // ready for data
    if (!co_await until(Line::Clock, Line::Clock, Nanoseconds(kTyeMinNs))) {
        eoi = true;
        setOutputs(Line::Data);
        co_await after(Nanoseconds(kTeiDeviceMinNs));
        setOutputs(Lines());
        co_await until(Line::Clock, Line::Clock);
    }
    int value = co_await listenBits();
    setOutputs(Line::Data);  // byte accepted
    co_return value;
}

SimTask<void> SimListenerDevice::underAtn() {
    co_await after(kReaction);
    setOutputs(Line::Data);
    // The controller takes CLOCK before its first command byte; a CLOCK released just
    // before ATN (as UNLISTEN does) is no ready-to-send.
    co_await until(Line::Clock, Line::Clock);
    for (;;) {
        bool eoi;
        int b = co_await receive(eoi);
        if (b < 0) break;  // ATN released: the commands are over
        uint8_t command = static_cast<uint8_t>(b);
        if (command == kBusUnlisten || command == kBusUntalk) {
            _addressed = false;
        } else if (busIsListen(command) || busIsTalk(command)) {
            _addressed = busIsListen(command) && busDevice(command) == _device;
            if (!_addressed) break;
        }
        if (!lines().has(Line::Atn)) break;
    }
    if (!_addressed) {
        setOutputs(Lines());
        co_return;
    }
    co_await until(Line::Atn, Lines());
    co_await listening();
}

SimTask<void> SimListenerDevice::listening() {
    for (;;) {
        bool eoi;
        int b = co_await receive(eoi);
        if (b < 0) co_return;
        _received += static_cast<char>(b);
    }
}
