#include "sim/atn_ack_device.h"

AtnAckDevice::AtnAckDevice(SimBus& bus) : _bus(bus), _slot(bus.attach(this)) {}

AtnAckDevice::~AtnAckDevice() { _bus.detach(this); }

void AtnAckDevice::step(Nanoseconds now) {
    _releaseAt = Nanoseconds::never();
    _bus.setOutputs(_slot, Lines(), now);
}

void AtnAckDevice::linesChanged(Nanoseconds now) {
    const bool atn = _bus.linesExcept(_slot).has(Line::Atn);
    if (atn == _atn) return;
    _atn = atn;
    if (atn) {
        _releaseAt = now + kCpuAnswer;
        _bus.setOutputs(_slot, Line::Data, now);
    } else if (_releaseAt != Nanoseconds::never()) {
        step(now);
    }
}
