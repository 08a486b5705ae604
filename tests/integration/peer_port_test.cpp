// Another process as a device on the simulated bus, through the control socket.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bus_support.h"
#include "control/control_server.h"
#include "control/peer_port.h"
#include "sim/sim_board.h"

using namespace time_literals;

namespace {

// The peer process: asserts DATA from 1 ms after joining for 200 us, then only watches,
// counting the line changes it is told of; writes the count to countFile when the bus
// closes the connection.
[[noreturn]] void peerMain(const std::string& socketPath, const std::string& countFile) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
    FILE* in = fdopen(dup(fd), "r");
    auto say = [fd](const std::string& line) {
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
    };
    say("IECDRIVE-PEER 1\n");
    char line[128];
    uint64_t t0 = 0, on = 0, off = 0;
    long changes = 0, lastTime = -1;
    bool ordered = true;
    while (std::fgets(line, sizeof line, in)) {
        uint64_t t;
        unsigned lines;
        char kind;
        if (std::sscanf(line, "IECDRIVE-PEER 1 %" SCNu64 " %u", &t0, &lines) == 2) {
            on = t0 + (1_ms).count();  // the wire's times are counts of nanoseconds
            off = on + (200_us).count();
            say("0 " + std::to_string(on) + "\n");
        } else if (std::sscanf(line, "%c %" SCNu64 " %u", &kind, &t, &lines) == 3) {
            if (static_cast<long>(t) < lastTime) ordered = false;
            lastTime = static_cast<long>(t);
            if (kind == 'T' && t == on)
                say("4 " + std::to_string(off) + "\n");
            else if (kind == 'T' && t == off)
                say("0 -\n");
            else {
                ++changes;
                say(t < on || t >= off ? "0 -\n" : "4 " + std::to_string(off) + "\n");
            }
        } else {
            _exit(4);
        }
    }
    FILE* out = std::fopen(countFile.c_str(), "w");
    std::fprintf(out, "%ld %d\n", changes, ordered ? 1 : 0);
    std::fclose(out);
    _exit(0);
}

TEST(PeerPort, AnotherProcessIsOneMoreDeviceOnTheBus) {
    TempDir work;
    EnvOverride runtime("XDG_RUNTIME_DIR", work.path().c_str());
    BusRig rig;
    rig.enter("C:");
    auto server = std::make_unique<C64ControlServer>(&rig.c64(), rig.bus(), rig.statusRow);
    std::string error;
    ASSERT_TRUE(server->open(error)) << error;
    std::string countFile = work / "count";
    pid_t pid = fork();
    if (pid == 0) peerMain(server->path(), countFile);

    // The idle turns take the peer in.
    LogCapture log;
    for (int i = 0; i < 2000 && log.text().find("a peer joined") == std::string::npos; ++i) {
        server->serve();
        server->waitForClient(5);
    }
    ASSERT_NE(log.text().find("SimPeerPort: a peer joined the bus\n"), std::string::npos);

    // Its lines are on the bus when it said they would be.
    Nanoseconds joined = rig.bus().now();
    rig.virtualClock->advance(900_us);
    EXPECT_EQ(rig.bus().lines() & Line::Data, Lines());
    rig.virtualClock->advance(200_us);
    EXPECT_EQ(rig.bus().lines() & Line::Data, Line::Data);
    rig.virtualClock->advance(200_us);
    EXPECT_EQ(rig.bus().lines() & Line::Data, Lines());
    EXPECT_GE(rig.bus().now(), joined + 1300_us);

    // A LOAD with the peer listening in: every change reaches it, in time order.
    const C64Device::Report& r = rig.session->load("$");
    EXPECT_EQ(r.outcome, C64Device::Outcome::kOk);
    server.reset();  // closes the connection: the peer writes what it saw
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    long changes = 0;
    int ordered = 0;
    ASSERT_EQ(std::sscanf(readFile(countFile).c_str(), "%ld %d", &changes, &ordered), 2);
    EXPECT_GT(changes, 500);  // a listing is hundreds of bits
    EXPECT_EQ(ordered, 1);
}

}  // namespace

namespace {

// A peer played from this process over a socket pair: its answers are written ahead, each
// read by the bus as it needs one, and what the bus sent is read back afterwards.
struct ScriptedPeer {
    int fds[2] = {-1, -1};
    ScriptedPeer() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~ScriptedPeer() {
        if (fds[1] >= 0) close(fds[1]);
    }
    void answer(const std::string& lines) { ASSERT_EQ(write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); }
    // What the bus has sent so far.
    std::string heard() {
        std::string text;
        char buffer[256];
        for (;;) {
            pollfd p{fds[1], POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return text;
            ssize_t n = read(fds[1], buffer, sizeof buffer);
            if (n <= 0) return text;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
};

TEST(PeerPort, AnAnswerToALineChangeThatAsksForThePastIsTakenAsTheNextNanosecond) {
    SimBus bus;
    ScriptedPeer peer;
    // The greeting's answer, an answer to L with NEXT long before its TIME, and one to the T.
    peer.answer("0 -\n0 5\n0 -\n");
    SimPeerPort port(bus, FileDescriptor(peer.fds[0]));
    ASSERT_TRUE(port.connected());
    bus.runUntil(1_us);
    bus.setOutputs(0, Line::Atn, 1_us);
    bus.runUntil(3_us);
    EXPECT_EQ(peer.heard(), "IECDRIVE-PEER 1 0 0\nL 1000 1\nT 1001 1\n");
}

TEST(PeerPort, APeersAnsweringTimeIsNotChargedToThePacedDrive) {
    // The peer takes 300 us of real time to answer each line change, as a cycle-exact model
    // of a C64 may; the paced clock charges the drive only its own time.
    constexpr int kWrites = 40;
    constexpr auto kAnswerTime = std::chrono::microseconds(300);
    SimBus bus;
    VirtualClock clock(&bus);
    std::unique_ptr<SimBoard> board = SimBoard::makeStandard(clock, bus);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::atomic<int> heard{0};
    std::thread slowPeer([fd = fds[1], &heard, kAnswerTime] {
        FILE* in = fdopen(fd, "r+");
        char line[128];
        while (std::fgets(line, sizeof line, in)) {
            if (line[0] == 'L') ++heard;
            std::this_thread::sleep_for(kAnswerTime);
            std::fputs("0 -\n", in);
            std::fflush(in);
        }
        std::fclose(in);
    });
    {
        SimPeerPort port(bus, FileDescriptor(fds[0]));
        ASSERT_TRUE(port.connected());
        clock.setPaced(true);
        const Nanoseconds virtualStart = clock.now();
        const auto realStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kWrites; ++i) board->out(0x37a, i % 2 ? 0x00 : 0x08);  // DATA on and off
        const auto real = std::chrono::steady_clock::now() - realStart;
        const Nanoseconds charged = clock.now() - virtualStart;
        clock.setPaced(false);
        EXPECT_EQ(heard.load(), kWrites);
        EXPECT_GE(real, kWrites * kAnswerTime);
        // Each write costs one port cycle; what the drive's own few instructions add is far
        // below the peer's time.
        const Nanoseconds peerTime(static_cast<uint64_t>(std::chrono::nanoseconds(kWrites * kAnswerTime).count()));
        EXPECT_LT(charged, peerTime / 4)
            << "virtual " << charged.count() << " ns for " << std::chrono::nanoseconds(real).count() << " ns real";
    }
    slowPeer.join();
}

}  // namespace
