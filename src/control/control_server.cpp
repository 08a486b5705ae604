#include "control/control_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "c64/c64.h"
#include "control/control_protocol.h"
#include "control/peer_port.h"
#include "control/send_all.h"
#include "control/socket_name.h"
#include "misc/log.h"

namespace {
const char kPeerGreeting[] = "IECDRIVE-PEER 1\n";
}  // namespace

struct C64ControlServer::Client {
    FileDescriptor fd;
    std::string in;
    std::chrono::steady_clock::time_point since;  // when it connected
    bool ready = false;                           // request holds a whole request
    ControlRequest request;
};

C64ControlServer::C64ControlServer(C64Device* c64, SimBus& bus, StatusRow& screen)
    : _c64(c64), _bus(bus), _screen(screen) {
    if (_c64) _c64->setStopKey([this] { return requesterGone(); });
}

C64ControlServer::~C64ControlServer() {
    if (_c64) _c64->setStopKey(nullptr);
    _peers.clear();
    _running.reset();
    _clients.clear();
    _turnedAway.clear();
    _listen.reset();
    if (!_fixedDir.empty()) util_releaseFixedSocketName(_fixedDir);
    if (!_path.empty()) unlink(_path.c_str());
}

bool C64ControlServer::open(std::string& error) {
    std::string dir;
    if (!util_controlSocketDir(dir, error)) return false;
    std::string path = util_controlSocketPath(dir, getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    _listen.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!_listen.valid()) {
        error = std::strerror(errno);
        return false;
    }
    mode_t before = umask(0177);  // the socket is born owner-only
    int bound = bind(_listen.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(before);
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(_listen.get(), 4) != 0) {
        error = path + ": " + std::strerror(errno);
        if (bound == 0) unlink(path.c_str());
        _listen.reset();
        return false;
    }
    _path = path;
    if (util_claimFixedSocketName(dir)) _fixedDir = dir;
    return true;
}

std::string C64ControlServer::fixedPath() const {
    return _fixedDir.empty() ? std::string() : util_fixedSocketPath(_fixedDir);
}

void C64ControlServer::putCell(int column, uint8_t ch) {
    _screen.putCell(column, ch);
    if (_running) _statusRow += static_cast<char>(ch);
}

void C64ControlServer::takeClients() {
    for (;;) {
        FileDescriptor fd(accept4(_listen.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) return;
        const bool full = _clients.size() >= kMaxClients;
        if (full) {
            logf("C64ControlServer::serve(): %zu clients already, one more turned away\n", _clients.size());
            util_sendAll(fd.get(), kControlBusyLine, sizeof kControlBusyLine - 1, 100);
            // Closed only once what it sends has been read: closing on unread bytes would
            // reset the connection, and the client might never see the line.
            if (_turnedAway.size() >= kMaxClients) continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = std::move(fd);
        client->since = std::chrono::steady_clock::now();
        (full ? _turnedAway : _clients).push_back(std::move(client));
    }
}

bool C64ControlServer::readFrom(Client& client, const char*& why) {
    char buffer[4096];
    for (;;) {
        ssize_t n = recv(client.fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            why = client.ready ? "the client left before its answer" : "the client left";
            return false;
        }
        if (client.ready) continue;  // nothing more is asked for; the answer follows
        client.in.append(buffer, static_cast<size_t>(n));
        if (client.in.size() > kMaxRequest) {
            why = "a request too long";
            return false;
        }
        if (client.in.rfind(kPeerGreeting, 0) == 0) break;
        if (std::string(kPeerGreeting).rfind(client.in, 0) == 0) continue;  // perhaps a peer
        size_t used;
        int state = util_decodeRequest(client.in, client.request, used);
        if (state < 0) {
            why = "a malformed request";
            return false;
        }
        if (state > 0) {
            if (!_c64) {
                why = "a request, but no virtual C64 on this bus (--no-c64)";
                return false;
            }
            client.ready = true;
            client.in.clear();
        }
    }
    if (!client.ready && std::chrono::steady_clock::now() - client.since > std::chrono::seconds(kRequestSeconds)) {
        why = "a request or greeting not complete within 5 s";
        return false;
    }
    return true;
}

bool C64ControlServer::requesterGone() {
    // Looked at between data bytes, so only every 64th time.
    if (!_running || ++_stopChecks % 64 != 0) return false;
    pollfd p{_running->fd.get(), POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (!(p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return false;
    logWrite("C64ControlServer::serve(): the client left during its request; the C64 stops as with RUN/STOP\n");
    return true;
}

void C64ControlServer::startNext() {
    for (auto it = _clients.begin(); it != _clients.end(); ++it) {
        if (!(*it)->ready) continue;
        std::unique_ptr<Client> client = std::move(*it);
        _clients.erase(it);
        // A C64 that hung or vanished is reset first, as its user would.
        if (!_c64->start(client->request.steps)) {
            _c64->reset();
            if (!_c64->start(client->request.steps)) {
                logWrite("C64ControlServer::serve(): the virtual C64 would not start a request\n");
                return;
            }
        }
        _statusRow.clear();
        _running = std::move(client);
        return;
    }
}

void C64ControlServer::answer() {
    ControlResponse response;
    response.report = _c64->report();
    response.statusRow = _statusRow;
    std::string out = util_encodeResponse(response);
    // The drive waits for nobody: a client that stops reading is cut off after a second.
    util_sendAll(_running->fd.get(), out.data(), out.size(), 1000);
    _running.reset();
}

bool C64ControlServer::serve() {
    if (!_listen.valid()) return false;
    for (size_t i = 0; i < _peers.size();) {
        if (_peers[i]->connected())
            ++i;
        else
            _peers.erase(_peers.begin() + static_cast<long>(i));
    }
    takeClients();
    for (size_t i = 0; i < _turnedAway.size();) {
        Client& client = *_turnedAway[i];
        const char* why = nullptr;
        if (readFrom(client, why) && !client.ready && client.in.rfind(kPeerGreeting, 0) != 0)
            ++i;
        else
            _turnedAway.erase(_turnedAway.begin() + static_cast<long>(i));
    }
    for (size_t i = 0; i < _clients.size();) {
        Client& client = *_clients[i];
        const char* why = nullptr;
        bool keep = readFrom(client, why);
        if (keep && client.in.rfind(kPeerGreeting, 0) == 0) {
            // The connection now belongs to a device on the bus, with whatever followed the
            // greeting (its first answer, sent without waiting for the bus's greeting).
            std::string early = client.in.substr(sizeof kPeerGreeting - 1);
            _peers.push_back(std::make_unique<SimPeerPort>(_bus, std::move(client.fd), early));
            keep = false;
        } else if (!keep) {
            logf("C64ControlServer::serve(): %s, dropped\n", why);
        }
        if (keep)
            ++i;
        else
            _clients.erase(_clients.begin() + static_cast<long>(i));
    }
    if (_running && !_c64->busy()) answer();
    if (!_running && _c64) startNext();
    return _running != nullptr;
}

void C64ControlServer::waitForClient(int ms) {
    if (!_listen.valid()) return;
    std::vector<pollfd> fds{{_listen.get(), POLLIN, 0}};
    for (const auto& client : _clients) fds.push_back({client->fd.get(), POLLIN, 0});
    for (const auto& client : _turnedAway) fds.push_back({client->fd.get(), POLLIN, 0});
    poll(fds.data(), fds.size(), ms);
}
