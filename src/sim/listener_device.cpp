#include "sim/listener_device.h"

#include "link/bus_commands.h"
#include "link/bus_timing.h"

namespace {
constexpr uint64_t kReactionNs = 5000;
}  // namespace

SimListenerDevice::SimListenerDevice(SimBus& bus, int device) : SimActor(bus, kReactionNs), _device(device) {}

void SimListenerDevice::onLinesChanged(uint8_t before, uint8_t after) {
    // Every device answers the falling edge of ATN, whatever it was doing.
    if (!(before & kLineAtn) && (after & kLineAtn)) restart(underAtn());
}

SimTask<int> SimListenerDevice::receive(bool& eoi) {
    eoi = false;
    bool atn = lines() & kLineAtn;
    co_await until(kLineClock, 0);
    if (((lines() & kLineAtn) != 0) != atn) co_return -1;
    setOutputs(0);  // ready for data
    if (!co_await until(kLineClock, kLineClock, kTyeMinNs)) {
        eoi = true;
        setOutputs(kLineData);
        co_await after(kTeiDeviceMinNs);
        setOutputs(0);
        co_await until(kLineClock, kLineClock);
    }
    int value = co_await listenBits();
    setOutputs(kLineData);  // byte accepted
    co_return value;
}

SimTask<void> SimListenerDevice::underAtn() {
    co_await after(kReactionNs);
    setOutputs(kLineData);
    // The controller takes CLOCK before its first command byte; a CLOCK released just
    // before ATN (as UNLISTEN does) is no ready-to-send.
    co_await until(kLineClock, kLineClock);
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
        if (!(lines() & kLineAtn)) break;
    }
    if (!_addressed) {
        setOutputs(0);
        co_return;
    }
    co_await until(kLineAtn, 0);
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
