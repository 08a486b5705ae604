#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "misc/file_descriptor.h"
#include "platform/status_row.h"

class C64Device;
class SimBus;
class SimPeerPort;

// The control socket of "iecdrive --simulate": clients ask the virtual C64 to carry out a
// program (docs/control-socket.md). Several may be connected, each with its own buffer; their
// requests are carried out one after the other, in the order they became complete. It is
// run from the drive's idle turns and never waits there, so the drive's own main loop
// carries the C64's program out between two turns. A client that greets as a peer instead
// becomes one more device on the bus (docs/peer-port.md).
//
// It is also the status row the drive writes to: everything goes on to the screen's row,
// and while a request runs it is recorded for the answer.
class C64ControlServer : public StatusRow {
public:
    // Without c64 (a bus whose C64 is a peer) every C64 request is refused.
    C64ControlServer(C64Device* c64, SimBus& bus, StatusRow& screen);
    ~C64ControlServer() override;
    C64ControlServer(const C64ControlServer&) = delete;
    C64ControlServer& operator=(const C64ControlServer&) = delete;

    // Opens the socket, owner-only, in the user's socket directory (socket_name.h), and
    // gives it the fixed name as well when no other running drive has it. False with the
    // reason in error.
    bool open(std::string& error);
    const std::string& path() const { return _path; }
    // The fixed name when this drive holds it, else empty.
    std::string fixedPath() const;

    // One idle turn's work, without waiting: takes new clients, reads what they sent, drops
    // those whose request is malformed, too long or not complete within a few seconds,
    // answers the request the C64 has finished and starts the next one. True while the C64
    // carries a request out, so that the caller does not sleep meanwhile.
    bool serve();
    // Sleeps until a client knocks or sends, or ms milliseconds pass; for idle turns with
    // nothing to do.
    void waitForClient(int ms);

    static constexpr size_t kMaxClients = 8;
    static constexpr size_t kMaxRequest = 64 * 1024;
    static constexpr int kRequestSeconds = 5;  // to send a whole request or greeting

    void putCell(int column, uint8_t ch) override;
    void putSpinner(int column, uint8_t ch) override { _screen.putSpinner(column, ch); }

private:
    struct Client;
    void takeClients();
    // Reads what the client sent; false when it is to be dropped (why says so).
    bool readFrom(Client& client, const char*& why);
    void startNext();
    void answer();
    // The STOP key of the C64 while it carries out a request: pressed once its client has gone.
    bool requesterGone();

    C64Device* _c64;  // null on a bus without the built-in C64
    SimBus& _bus;
    StatusRow& _screen;
    std::vector<std::unique_ptr<SimPeerPort>> _peers;
    std::string _path;
    std::string _fixedDir;  // where this drive holds the fixed name; empty when it does not
    FileDescriptor _listen;
    std::vector<std::unique_ptr<Client>> _clients;  // in the order they connected
    // Told that the drive is busy; read until their request is in, then closed.
    std::vector<std::unique_ptr<Client>> _turnedAway;
    std::unique_ptr<Client> _running;               // the one whose request the C64 carries out
    unsigned _stopChecks = 0;
    std::string _statusRow;
};
