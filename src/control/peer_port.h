#pragma once

#include <string>

#include "misc/file_descriptor.h"
#include "sim/sim_bus.h"

// One more device on the simulated bus, played by another process over a stream socket
// (docs/peer-port.md). The peer is told each change of the lines the others drive and is
// given its turn at the time it asked for; each message gets one answer with the lines it
// drives from then on and the time of its next own action, so that a round trip is needed
// only when a line changes or the peer has something to do.
class SimPeerPort : public SimDevice {
public:
    // Takes over fd, a connected stream socket whose greeting line has been read, and
    // greets the peer; connected() tells whether it answered. early holds what the peer sent
    // behind its greeting in the same read (its answer to the bus's greeting, sent at once).
    SimPeerPort(SimBus& bus, FileDescriptor fd, std::string early = "");
    ~SimPeerPort() override;
    SimPeerPort(const SimPeerPort&) = delete;
    SimPeerPort& operator=(const SimPeerPort&) = delete;

    bool connected() const { return _fd.valid(); }

    Nanoseconds nextEventTime() const override;
    void step(Nanoseconds now) override;
    void linesChanged(Nanoseconds now) override;

private:
    // Sends one message and reads its answer; drops the peer on any failure.
    bool exchange(const std::string& message, Lines& outputs, Nanoseconds& next);
    void drop(const char* why);
    Lines others() const;

    SimBus& _bus;
    int _slot;
    FileDescriptor _fd;
    std::string _in;
    Lines _lastOthers;
    Nanoseconds _next = Nanoseconds::never();     // the peer's own next action
    Nanoseconds _applyAt = Nanoseconds::never();  // outputs answered to a line change, due then
    Lines _pending;
};
