// Clients of the control socket that are slow, silent, half-done or gone never stall the
// drive or the clients after them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The processor time pid has used so far, in seconds.
double cpuSeconds(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = at + 2; i < stat.size(); ++i) {
        if (stat[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void say(int fd, const std::string& text) { ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())); }

// A line read from fd within seconds; "" when none came.
std::string lineFrom(int fd, double seconds) {
    std::string line;
    auto start = Clock::now();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (secondsSince(start) < seconds) {
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) {
            line += c;
            if (c == '\n') return line;
        } else if (n == 0) {
            return line;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return line;
}

class ControlClients : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(_dir / "c");
        makeDir(_dir / "run");
        std::vector<std::string> argv = {binDir() + "/iecdrive", "--simulate", "--drive", "C=" + _dir / "c"};
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::string log = _dir / "log";
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        ASSERT_EQ(posix_spawn(&_drive, args[0], &actions, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(waitUntil([&] { return log_().find("control socket: ") != std::string::npos; }, 20)) << log_();
        std::string text = log_();
        size_t at = text.find("control socket: ") + 16;
        _socket = text.substr(at, text.find('\n', at) - at);
    }
    void TearDown() override {
        for (int fd : _fds) close(fd);
        kill(_drive, SIGTERM);
        waitpid(_drive, nullptr, 0);
    }
    std::string log_() const { return readFile(_dir / "log"); }
    int client() {
        int fd = connectTo(_socket);
        EXPECT_GE(fd, 0);
        _fds.push_back(fd);
        return fd;
    }
    // iecdrive-c64 --connect with args; gives its status and how long it took.
    std::pair<int, double> tool(const std::string& args) {
        auto start = Clock::now();
        int status = run(quote(binDir() + "/iecdrive-c64") + " --connect " + quote(_socket) + " " + args +
                         " >/dev/null 2>" + quote(_dir / "tool.err"));
        return {status, secondsSince(start)};
    }
    // LOAD"$" as many times as a request may ask: the longest a headless drive (whose
    // directory stays the drive list) can be kept busy.
    static std::string longRequest() {
        std::string request = "IECDRIVE-C64 1\n";
        for (int i = 0; i < 64; ++i) request += "step load 8 0 -1 1\n$";
        return request + "end\n";
    }

    TempDir _dir;
    EnvOverride _run{"XDG_RUNTIME_DIR", (_dir / "run").c_str()};
    pid_t _drive = -1;
    std::string _socket;
    std::vector<int> _fds;
};

TEST_F(ControlClients, SilentAndHalfDoneClientsStallNoOneAndCostNoProcessor) {
    client();                                              // connects and says nothing
    say(client(), "IECDRIVE-C64 1\nstep load 8 0 -1 5\nGA");  // half a request
    say(client(), "IECDRIVE-PE");                           // half a peer greeting
    double before = cpuSeconds(_drive);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpuSeconds(_drive) - before, 0.3) << "the drive spins while clients wait";
    auto [status, seconds] = tool("list");
    EXPECT_EQ(status, 0) << readFile(_dir / "tool.err");
    EXPECT_LT(seconds, 4.0);
    // Past the time a request may take, the half-done ones are dropped and logged.
    EXPECT_TRUE(waitUntil([&] { return log_().find("not complete within 5 s, dropped") != std::string::npos; }, 8))
        << log_();
}

TEST_F(ControlClients, ARequestWhoseClientLeftStopsAndTheNextIsServedAtOnce) {
    int gone = client();
    say(gone, longRequest());
    ASSERT_TRUE(waitUntil([&] { return log_().find("sending directory") != std::string::npos; }, 10)) << log_();
    close(gone);
    _fds.erase(std::find(_fds.begin(), _fds.end(), gone));
    auto [status, seconds] = tool("list");
    EXPECT_EQ(status, 0) << readFile(_dir / "tool.err");
    EXPECT_LT(seconds, 2.0) << "the abandoned request ran on";
    EXPECT_NE(log_().find("the client left during its request; the C64 stops as with RUN/STOP"), std::string::npos);
}

TEST_F(ControlClients, OneClientPastTheLimitIsToldSo) {
    for (int i = 0; i < 8; ++i) client();
    int extra = client();
    EXPECT_EQ(lineFrom(extra, 5), "IECDRIVE-C64-BUSY too many clients\n");
    EXPECT_NE(log_().find("8 clients already, one more turned away"), std::string::npos) << log_();
}

TEST_F(ControlClients, AClientThatSendsFirstIsToldTooAndTheToolSaysTheDriveIsBusy) {
    for (int i = 0; i < 8; ++i) client();
    auto [status, seconds] = tool("list");
    EXPECT_EQ(status, 8);
    EXPECT_NE(readFile(_dir / "tool.err").find("the drive is busy: 8 clients are using it already; try again later\n"),
              std::string::npos)
        << readFile(_dir / "tool.err");
    // A whole request, sent before the drive has looked: it is read before the connection
    // ends, so that the end is an orderly one and not a reset.
    int extra = client();
    say(extra, "IECDRIVE-C64 1\nstep load 8 0 -1 1\n$end\n");
    EXPECT_EQ(lineFrom(extra, 5), "IECDRIVE-C64-BUSY too many clients\n");
    pollfd p{extra, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char c;
    EXPECT_EQ(read(extra, &c, 1), 0) << std::strerror(errno);
}

TEST_F(ControlClients, WhatFollowsAPeerGreetingInTheSameWriteIsKept) {
    int peer = client();
    // The greeting and, at once, the answer to the bus's greeting: no lines, nothing to do.
    say(peer, "IECDRIVE-PEER 1\n0 -\n");
    std::string greeting = lineFrom(peer, 5);
    EXPECT_EQ(greeting.rfind("IECDRIVE-PEER 1 ", 0), 0u) << greeting;
    EXPECT_TRUE(waitUntil([&] { return log_().find("SimPeerPort: a peer joined the bus") != std::string::npos; }, 5))
        << log_();
    EXPECT_EQ(log_().find("SimPeerPort: the peer left the bus"), std::string::npos) << log_();
}

}  // namespace
