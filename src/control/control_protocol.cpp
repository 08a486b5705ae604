#include "control/control_protocol.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "control/send_all.h"
#include "misc/file_descriptor.h"

namespace {

const char kRequestMagic[] = "IECDRIVE-C64 1";
const char kResponseMagic[] = "IECDRIVE-C64-RESULT 2";
constexpr size_t kMaxLine = 256;
constexpr size_t kMaxText = 1 << 16;     // a name, a command, a status row line
constexpr size_t kMaxBytes = 64u << 20;  // what a C64 received
constexpr size_t kMaxSteps = 64;

const char* const kKinds[] = {"load", "open", "print", "input", "close", "run"};
const char* const kOutcomes[] = {"ok", "file-not-found", "device-not-present", "missing-file-name",
                                 "break", "load-error", "hang", "vanished"};

void putField(std::string& out, const char* name, const std::string& payload) {
    out += name;
    out += ' ';
    out += std::to_string(payload.size());
    out += '\n';
    out += payload;
}

// Reads the framing: header lines of blank-separated words, each payload counted ahead.
class Reader {
public:
    explicit Reader(const std::string& s) : _s(s) {}

    // 1 with the next line's words, 0 when the line is not complete, -1 when it is too long.
    int line(std::vector<std::string>& words) {
        size_t end = _s.find('\n', _pos);
        if (end == std::string::npos) return _s.size() - _pos > kMaxLine ? -1 : 0;
        if (end - _pos > kMaxLine) return -1;
        words.clear();
        std::string text = _s.substr(_pos, end - _pos);
        _pos = end + 1;
        size_t at = 0;
        while (at < text.size()) {
            size_t blank = text.find(' ', at);
            if (blank == std::string::npos) blank = text.size();
            if (blank > at) words.push_back(text.substr(at, blank - at));
            at = blank + 1;
        }
        return 1;
    }
    int take(size_t n, std::string& payload) {
        if (_s.size() - _pos < n) return 0;
        payload = _s.substr(_pos, n);
        _pos += n;
        return 1;
    }
    size_t position() const { return _pos; }

private:
    const std::string& _s;
    size_t _pos = 0;
};

bool number(const std::string& word, uint64_t limit, uint64_t& value) {
    if (word.empty() || word.size() > 20) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return value <= limit;
}

int indexOf(const char* const* names, size_t count, const std::string& word) {
    for (size_t i = 0; i < count; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

// A counted field "NAME N\n" and its payload.
int field(Reader& r, const char* name, size_t limit, std::string& payload) {
    std::vector<std::string> words;
    int got = r.line(words);
    if (got <= 0) return got;
    uint64_t n;
    if (words.size() != 2 || words[0] != name || !number(words[1], limit, n)) return -1;
    return r.take(static_cast<size_t>(n), payload);
}

// The first line, which names the kind of message and its version.
int magicLine(Reader& r, const char* magic) {
    std::vector<std::string> words;
    int got = r.line(words);
    if (got <= 0) return got;
    return words.size() == 2 && words[0] + " " + words[1] == magic ? 1 : -1;
}

}  // namespace

std::string util_encodeRequest(const ControlRequest& request) {
    std::string out = std::string(kRequestMagic) + "\n";
    for (const C64Device::Step& s : request.steps) {
        char head[128];
        std::snprintf(head, sizeof head, "step %s %d %d %ld %zu\n", kKinds[s.kind], s.device, s.sa,
                      s.stopAfter < 0 ? -1L : s.stopAfter, s.text.size());
        out += head;
        out += s.text;
    }
    out += "end\n";
    return out;
}

int util_decodeRequest(const std::string& bytes, ControlRequest& request, size_t& used) {
    Reader r(bytes);
    int got = magicLine(r, kRequestMagic);
    if (got <= 0) return got;
    std::vector<std::string> words;
    request.steps.clear();
    for (;;) {
        got = r.line(words);
        if (got <= 0) return got;
        if (words.size() == 1 && words[0] == "end") break;
        if (words.size() != 6 || words[0] != "step" || request.steps.size() == kMaxSteps) return -1;
        int kind = indexOf(kKinds, sizeof kKinds / sizeof kKinds[0], words[1]);
        uint64_t device, sa, length, stop = 0;
        if (kind < 0 || !number(words[2], 30, device) || !number(words[3], 15, sa) ||
            !number(words[5], kMaxText, length))
            return -1;
        bool stops = words[4] != "-1";
        if (stops && !number(words[4], kMaxBytes, stop)) return -1;
        C64Device::Step step{static_cast<C64Device::Step::Kind>(kind), static_cast<int>(device), static_cast<int>(sa), ""};
        step.stopAfter = stops ? static_cast<long>(stop) : -1;
        got = r.take(static_cast<size_t>(length), step.text);
        if (got <= 0) return got;
        request.steps.push_back(step);
    }
    used = r.position();
    return 1;
}

std::string util_encodeResponse(const ControlResponse& response) {
    const C64Device::Report& report = response.report;
    char head[256];
    std::snprintf(head, sizeof head, "%s\noutcome %s %u %" PRIu64 " %" PRIu64 " %d\n", kResponseMagic,
                  kOutcomes[static_cast<int>(report.outcome)], report.st, report.start.count(), report.end.count(),
                  report.spuriousEoi ? 1 : 0);
    std::string out = head;
    putField(out, "bytes", std::string(report.bytes.begin(), report.bytes.end()));
    putField(out, "message", report.message);
    putField(out, "hang", report.hangWhere);
    putField(out, "status", response.statusRow);
    for (const C64Device::Report::StepEnd& step : report.steps)
        out += "step " + std::to_string(step.st) + " " + std::to_string(step.bytes) + "\n";
    out += "end\n";
    return out;
}

int util_decodeResponse(const std::string& bytes, ControlResponse& response, size_t& used) {
    Reader r(bytes);
    int got = magicLine(r, kResponseMagic);
    if (got <= 0) return got;
    std::vector<std::string> words;
    got = r.line(words);
    if (got <= 0) return got;
    C64Device::Report& report = response.report;
    uint64_t st, start, end, spurious;
    int outcome = words.size() == 6 ? indexOf(kOutcomes, sizeof kOutcomes / sizeof kOutcomes[0], words[1]) : -1;
    if (outcome < 0 || words[0] != "outcome" || !number(words[2], 255, st) || !number(words[3], UINT64_MAX, start) ||
        !number(words[4], UINT64_MAX, end) || !number(words[5], 1, spurious))
        return -1;
    report.outcome = static_cast<C64Device::Outcome>(outcome);
    report.st = static_cast<uint8_t>(st);
    report.start = Nanoseconds(start);
    report.end = Nanoseconds(end);
    report.spuriousEoi = spurious != 0;
    std::string received;
    if ((got = field(r, "bytes", kMaxBytes, received)) <= 0) return got;
    report.bytes.assign(received.begin(), received.end());
    if ((got = field(r, "message", kMaxText, report.message)) <= 0) return got;
    if ((got = field(r, "hang", kMaxText, report.hangWhere)) <= 0) return got;
    if ((got = field(r, "status", kMaxBytes, response.statusRow)) <= 0) return got;
    report.steps.clear();
    for (;;) {
        got = r.line(words);
        if (got <= 0) return got;
        if (words.size() == 1 && words[0] == "end") break;
        // Each step ends where the one before did or later, within what was received.
        const uint64_t from = report.steps.empty() ? 0 : report.steps.back().bytes;
        uint64_t bytes;
        if (words.size() != 3 || words[0] != "step" || report.steps.size() == kMaxSteps || !number(words[1], 255, st) ||
            !number(words[2], report.bytes.size(), bytes) || bytes < from)
            return -1;
        report.steps.push_back({static_cast<uint8_t>(st), static_cast<size_t>(bytes)});
    }
    used = r.position();
    return 1;
}

ControlCall util_controlCall(const std::string& path, const ControlRequest& request, ControlResponse& response,
                             std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long";
        return ControlCall::kFailed;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() || connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = std::strerror(errno);
        return ControlCall::kFailed;
    }
    std::string out = util_encodeRequest(request);
    if (!util_sendAll(fd.get(), out.data(), out.size())) {
        error = std::strerror(errno);
        return ControlCall::kFailed;
    }
    const std::string busy(kControlBusyLine);
    std::string in;
    char buffer[65536];
    for (;;) {
        if (in.size() >= busy.size() && in.compare(0, busy.size(), busy) == 0) return ControlCall::kBusy;
        size_t used;
        int state = busy.rfind(in, 0) == 0 ? 0 : util_decodeResponse(in, response, used);
        if (state > 0) return ControlCall::kAnswered;
        if (state < 0) {
            error = "malformed answer";
            return ControlCall::kFailed;
        }
        ssize_t n = recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n == 0 ? "the drive closed the connection" : std::strerror(errno);
            return ControlCall::kFailed;
        }
        in.append(buffer, static_cast<size_t>(n));
    }
}
