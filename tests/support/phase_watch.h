#pragma once

#include "sim/sim_bus.h"

// Follows a C64 program's steps on the bus, for stalling the drive at one of them: which
// ATN it is in, how many bytes the drive has acknowledged under it or since it, and what the
// drive (device 0) and the others hold.
class PhaseWatch : public SimDevice {
public:
    explicit PhaseWatch(SimBus& bus) : _bus(bus) { _bus.attach(this); }
    ~PhaseWatch() override { _bus.detach(this); }
    PhaseWatch(const PhaseWatch&) = delete;
    PhaseWatch& operator=(const PhaseWatch&) = delete;

    Nanoseconds nextEventTime() const override { return Nanoseconds::never(); }
    void step(Nanoseconds) override {}
    void linesChanged(Nanoseconds) override {
        const bool atn = _bus.lines().has(Line::Atn);
        const bool driveData = _bus.outputs(0).has(Line::Data);
        if (atn != _atn) {
            if (atn) ++atns;
            // DATA held from the drive's idle work is its answer to this ATN.
            dataTakes = atn && driveData ? 1 : 0;
        }
        if (driveData && !_driveData) ++dataTakes;
        _atn = atn;
        _driveData = driveData;
    }
    bool atn() const { return _atn; }
    bool driveHolds(Lines lines) const { return (_bus.outputs(0) & lines).any(); }
    bool othersHold(Lines lines) const { return (_bus.linesExcept(0) & lines).any(); }

    int atns = 0;       // ATNs since the watch began
    int dataTakes = 0;  // times the drive took DATA since ATN last changed

private:
    SimBus& _bus;
    bool _atn = false;
    bool _driveData = false;
};
