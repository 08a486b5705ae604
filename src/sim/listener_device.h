#pragma once

#include <string>

#include "sim/sim_actor.h"

// A second device on the bus that only listens, as a printer does: it answers every ATN,
// takes the command bytes, and when addressed by LISTEN keeps the data bytes sent to it.
// It never talks; a TALK for it leaves it off the bus like any other device's command.
class SimListenerDevice : public SimActor {
public:
    SimListenerDevice(SimBus& bus, int device);

    // Data bytes received while addressed, in order.
    const std::string& received() const { return _received; }

protected:
    void onLinesChanged(Lines before, Lines after) override;

private:
    SimTask<void> underAtn();
    SimTask<void> listening();
    // The next byte; -1 when ATN changed under it. Sets `eoi`.
    SimTask<int> receive(bool& eoi);

    int _device;
    bool _addressed = false;
    std::string _received;
};
