#include "control/peer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "control/send_all.h"
#include "misc/log.h"

using namespace time_literals;

namespace {

constexpr int kAnswerMs = 5000;  // a peer this slow is taken for gone
constexpr size_t kMaxLine = 64;
constexpr unsigned kAllLines = Lines::all().bits();

// "OUTPUTS NEXT" with OUTPUTS 0..7 and NEXT a time in nanoseconds or "-".
bool parseAnswer(const std::string& line, Lines& outputs, Nanoseconds& next) {
    unsigned lines;
    char nextText[32];
    if (std::sscanf(line.c_str(), "%u %31s", &lines, nextText) != 2 || lines > kAllLines) return false;
    if (std::strcmp(nextText, "-") == 0) {
        next = Nanoseconds::never();
    } else {
        char* end;
        errno = 0;
        unsigned long long value = std::strtoull(nextText, &end, 10);
        if (*end || errno || nextText[0] == '-') return false;
        next = Nanoseconds(value);
    }
    outputs = Lines::fromBits(static_cast<uint8_t>(lines));
    return true;
}

}  // namespace

SimPeerPort::SimPeerPort(SimBus& bus, FileDescriptor fd, std::string early)
    : _bus(bus), _slot(bus.attach(this)), _fd(std::move(fd)), _in(std::move(early)) {
    fcntl(_fd.get(), F_SETFL, fcntl(_fd.get(), F_GETFL) & ~O_NONBLOCK);
    _lastOthers = others();
    char greeting[96];
    std::snprintf(greeting, sizeof greeting, "IECDRIVE-PEER 1 %" PRIu64 " %u\n", bus.now().count(), _lastOthers.bits());
    Lines outputs;
    Nanoseconds next;
    if (!exchange(greeting, outputs, next)) return;
    _next = next;
    _bus.setOutputs(_slot, outputs, bus.now());
    logWrite("SimPeerPort: a peer joined the bus\n");
}

SimPeerPort::~SimPeerPort() {
    _fd.reset();
    _bus.detach(this);
}

Lines SimPeerPort::others() const { return _bus.linesExcept(_slot); }

void SimPeerPort::drop(const char* why) {
    logf("SimPeerPort: the peer left the bus (%s)\n", why);
    _fd.reset();
    _next = Nanoseconds::never();
    // Its lines are let go at the next step, outside any notification under way.
    _pending = Lines();
    _applyAt = _bus.now();
}

bool SimPeerPort::exchange(const std::string& message, Lines& outputs, Nanoseconds& next) {
    if (!_fd.valid()) return false;
    if (!util_sendAll(_fd.get(), message.data(), message.size(), kAnswerMs)) {
        drop("cannot write");
        return false;
    }
    for (;;) {
        size_t end = _in.find('\n');
        if (end != std::string::npos) {
            std::string line = _in.substr(0, end);
            _in.erase(0, end + 1);
            if (!parseAnswer(line, outputs, next)) {
                drop("a malformed answer");
                return false;
            }
            return true;
        }
        if (_in.size() > kMaxLine) {
            drop("a malformed answer");
            return false;
        }
        pollfd p{_fd.get(), POLLIN, 0};
        int ready = poll(&p, 1, kAnswerMs);
        if (ready < 0 && errno == EINTR) continue;
        char buffer[256];
        ssize_t n = ready > 0 ? recv(_fd.get(), buffer, sizeof buffer, 0) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            drop(ready == 0 ? "no answer in time" : "connection closed");
            return false;
        }
        _in.append(buffer, static_cast<size_t>(n));
    }
}

Nanoseconds SimPeerPort::nextEventTime() const { return _applyAt < _next ? _applyAt : _next; }

void SimPeerPort::step(Nanoseconds now) {
    if (_applyAt <= now) {
        // The answer to a line change takes effect now, outside the change's notification.
        _applyAt = Nanoseconds::never();
        _bus.setOutputs(_slot, _pending, now);
        return;
    }
    char message[64];
    std::snprintf(message, sizeof message, "T %" PRIu64 " %u\n", now.count(), others().bits());
    Lines outputs;
    Nanoseconds next;
    if (!exchange(message, outputs, next)) return;
    _next = next > now ? next : now + 1_ns;
    _bus.setOutputs(_slot, outputs, now);
}

void SimPeerPort::linesChanged(Nanoseconds now) {
    const Lines seen = others();
    if (!_fd.valid() || seen == _lastOthers) return;  // the peer's own change, or none
    _lastOthers = seen;
    char message[64];
    std::snprintf(message, sizeof message, "L %" PRIu64 " %u\n", now.count(), seen.bits());
    Nanoseconds next;
    if (!exchange(message, _pending, next)) return;
    _applyAt = now;
    _next = next > now ? next : now + 1_ns;
}
