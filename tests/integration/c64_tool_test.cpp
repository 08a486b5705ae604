// iecdrive-c64 as its users run it: standalone over fixture directories, and connected to
// a running iecdrive --simulate.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "control/control_protocol.h"
#include "image_support.h"
#include "misc/file_descriptor.h"
#include "test_support.h"

namespace {

// Runs iecdrive-c64 with args, its output into dir/out and dir/err; gives the exit status.
int runTool(const TempDir& dir, const std::string& args) {
    return run("'" + binDir() + "/iecdrive-c64' " + args + " >'" + (dir / "out") + "' 2>'" + (dir / "err") +
               "' </dev/null");
}

class C64Tool : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(fixture / "GAMES");
        writeFile(fixture / "GAMES/pacman", content);
        writeFile(fixture / "GAMES/one", "X");
        writeFile(fixture / "GAMES/text", "HELLO");
        makeDir(fixture / "GAMES/SUB");
    }
    std::string drive() const { return "--drive 'C=" + fixture.path() + "' --cd C: --cd GAMES "; }

    TempDir fixture, dir, runtime;
    // The sockets of this test's drives, and no other test's.
    EnvOverride runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    const std::string content = testBytes(33 * 254, 5);
};

TEST_F(C64Tool, ListPrintsWhatListShows) {
    EXPECT_EQ(runTool(dir, drive() + "list"), 0) << readFile(dir / "err");
    std::string out = readFile(dir / "out");
    // Entries come in the host directory's order.
    EXPECT_EQ(out.rfind("0 \"GAMES           \"\n", 0), 0u) << out;
    for (const char* line : {"\n1    \"ONE\"              PRG \n", "\n33   \"PACMAN\"           PRG \n"})
        EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2)), "\n65535 BLOCKS FREE.\n") << out;
    // Quiet unless asked: the C64's own line only.
    std::string err = readFile(dir / "err");
    EXPECT_EQ(err.rfind("167 bytes received in ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // With -v the drive's start-up lines and its log come first, saying what serves the C64.
    EXPECT_EQ(runTool(dir, "-v " + drive() + "list"), 0) << readFile(dir / "err");
    EXPECT_EQ(readFile(dir / "out"), out);
    err = readFile(dir / "err");
    for (const char* line : {"checking devices... C Z ok, found 2 devices.\n",
                             "device 8 on the simulated bus, cable at 378h: C: ", " (read-only), Z: / (read-only)\n",
                             "sending directory...\n", "\n167 bytes received in "})
        EXPECT_NE(err.find(line), std::string::npos) << line << " in\n" << err;
    for (const char* noise : {"Program::", "MHz", "calibrating", "check(): "})
        EXPECT_EQ(err.find(noise), std::string::npos) << noise << " in\n" << err;
}

TEST_F(C64Tool, RawListingLoadAndStatusRow) {
    EXPECT_EQ(runTool(dir, drive() + "list --raw"), 0);
    std::string raw = readFile(dir / "out");
    ASSERT_GE(raw.size(), 4u);
    EXPECT_EQ(raw.substr(0, 2), std::string("\x01\x08", 2));

    EXPECT_EQ(runTool(dir, drive() + "load PAC* -o '" + (dir / "pac") + "'"), 0) << readFile(dir / "err");
    EXPECT_EQ(readFile(dir / "pac"), content);
    EXPECT_EQ(readFile(dir / "out"), "");
    EXPECT_EQ(runTool(dir, drive() + "load PACMAN"), 0);
    EXPECT_EQ(readFile(dir / "out"), content);

    // Every status character in order, the spinner's turns left out: the LOAD, then the
    // status read after it.
    EXPECT_EQ(runTool(dir, drive() + "--status-row '" + (dir / "row") + "' load TEXT"), 0);
    EXPECT_EQ(readFile(dir / "out"), "HELLO");
    EXPECT_EQ(readFile(dir / "row"),
              "-> a(l\xF0" "AoTEX*TO-> a?LA-> aHt`dAHELL-EOF-Oe=2D-> a_TA-> a(l\xE0" "AcC-> a?LA-> "
              "aHtodA00, OK,00,00\re=2D-> a_TA-> a(l\xEF" "AcC-> a?LA-> ");
}

TEST_F(C64Tool, ExitStatuses) {
    const struct {
        std::string args;
        int status;
        const char* err;
    } cases[] = {
        {"-v " + drive() + "cmd I", 0, "Protocol::handleLISTEN(): command channel -> 'I'\n"},
        // 73 is the greeting after a reset, no error.
        {"-v " + drive() + "cmd UI", 0, "Protocol::handleLISTEN(): command channel -> 'UI'\n"},
        {"-v " + drive() + "cmd X", 7, "Protocol::handleLISTEN(): command channel -> 'X'\n"},
        {drive() + "load NOPE", 4, "?FILE NOT FOUND  ERROR\n"},
        {drive() + "load SUB", 4, "?FILE NOT FOUND  ERROR\n"},
        {"--drive 'C=" + fixture.path() + "' --cd C: --cd NOPE list", 3, "iecdrive-c64: cannot enter 'NOPE'\n"},
        // One byte: LOAD takes it as half a load address and waits for ever.
        {drive() + "load ONE", 6, "iecdrive-c64: the C64 hangs: LOAD retrying a talker that sends nothing"},
        {drive() + "--timing sprites load TEXT", 0, "bytes received"},
        {"--timing slow list", 2, "iecdrive-c64: bad timing (expected default or sprites) 'slow'\n"},
        {"list --raw --raw", 2, "iecdrive-c64: unexpected argument '--raw'\n"},
        {"--connect /nowhere --cd C: list", 2, "iecdrive-c64: --connect takes no --drive or --cd"},
        {"frobnicate", 2, "iecdrive-c64: unknown command 'frobnicate'\n"},
        {"--connect /nowhere/at/all list", 6, "iecdrive-c64: /nowhere/at/all: "},
        {"", 2, "iecdrive-c64: missing command (list, load, read, status, cmd, save or write)\n"},
        {"--drive C= --drive Z= list", 2, "iecdrive-c64: --drive C= --drive Z=: no drive is left (map one with --drive L=DIR)\n"},
        {"--write Q list", 2, "iecdrive-c64: --write Q: no drive Q: is mapped (map it with --drive Q=DIR)\n"},
        // A plain file is refused once, in words, and the tool says what it could not do.
        {drive() + "--cd TEXT list", 3,
         "iecdrive-c64: TEXT is not a disk image or archive this drive reads\niecdrive-c64: cannot enter 'TEXT'\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runTool(dir, c.args), c.status) << c.args;
        EXPECT_NE(readFile(dir / "err").find(c.err), std::string::npos) << c.args << "\n" << readFile(dir / "err");
    }
}

// A running iecdrive --simulate, ended by SIGTERM unless stopped otherwise; name tells its
// output files apart.
class SimulatedDrive {
public:
    SimulatedDrive(const TempDir& dir, const std::string& driveMap, const std::vector<std::string>& options = {},
                   const std::string& name = "drive")
        : _out(dir / (name + ".out")) {
        _pid = fork();
        if (_pid == 0) {
            std::string bin = binDir() + "/iecdrive";
            std::string err = dir / (name + ".err");
            if (!freopen(_out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
            std::vector<std::string> args{bin, "--simulate", "--drive", driveMap};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        // The socket's path is the last start-up line.
        for (int i = 0; i < 500 && socket.empty(); ++i) {
            std::string out = readFile(_out);
            size_t at = out.find("control socket: ");
            if (at != std::string::npos && out.find('\n', at) != std::string::npos)
                socket = out.substr(at + 16, out.find('\n', at) - at - 16);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SimulatedDrive() { stop(); }
    int stop(int sig = SIGTERM) {
        if (_pid <= 0) return _status;
        kill(_pid, sig);
        waitpid(_pid, &_status, 0);
        _pid = -1;
        return _status;
    }

    std::string socket;

private:
    std::string _out;
    pid_t _pid;
    int _status = -1;
};

TEST_F(C64Tool, ConnectedToARunningDriveGivesTheSameResults) {
    // Its talker's timing for sprites changes nothing but the speed.
    SimulatedDrive drive(dir, "C=" + fixture.path(), {"--timing", "sprites"});
    ASSERT_FALSE(drive.socket.empty()) << readFile(dir / "drive.out");
    EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' --status-row '" + (dir / "row") + "' list"), 0)
        << readFile(dir / "err");
    std::string connected = readFile(dir / "out");
    EXPECT_EQ(readFile(dir / "row").rfind("a(l\xF0" "Ao*$O", 0), 0u) << readFile(dir / "row");
    // The headless drive starts where the window would, as far as C:\EMU\C64\DATA exists:
    // in C: here.
    EXPECT_EQ(runTool(dir, "--drive 'C=" + fixture.path() + "' --cd C: list"), 0);
    EXPECT_EQ(connected, readFile(dir / "out"));
    EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' load NOPE"), 4);
    EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' cmd I"), 0);

    int status = drive.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(access(drive.socket.c_str(), F_OK), 0) << "the socket is left behind";
}

TEST_F(C64Tool, HexCommandsCarryBytesAndPrintTheAnswerInHex) {
    const struct {
        std::string args;
        int status;
        const char* out;
    } standalone[] = {
        // M-R of the ROM's reset vector: what a fast loader probes finds no ROM it knows.
        {"cmd --hex 4D2D52FEFF02", 0, "00 00\n"},
        // M-W of three bytes, 00h among them: the status, in hex.
        {"cmd --hex '4D 2D 57 00 05 03 A9 00 60'", 0, "30 30 2C 20 4F 4B 2C 30 30 2C 30 30 0D\n"},
        // M-E of code the drive does not know: 31, an error.
        {"cmd --hex 4D2D450005", 7, "33 31 2C "},
        {"cmd --hex 4D2D5", 2, ""},
        {"cmd --hex ''", 2, ""},
    };
    for (const auto& c : standalone) {
        EXPECT_EQ(runTool(dir, drive() + c.args), c.status) << c.args << readFile(dir / "err");
        EXPECT_EQ(readFile(dir / "out").rfind(c.out, 0), 0u) << c.args << ": " << readFile(dir / "out");
    }
    // Against a running drive, what M-W wrote M-R reads back, line feed, 00h and 0Dh among it
    // (the control socket carries them; the last 0Dh is the dropped carriage return).
    SimulatedDrive running(dir, "C=" + fixture.path());
    ASSERT_FALSE(running.socket.empty()) << readFile(dir / "drive.out");
    const std::string connect = "--connect '" + running.socket + "' ";
    EXPECT_EQ(runTool(dir, connect + "cmd --hex 4D2D57000504DE0A000D0D"), 0) << readFile(dir / "err");
    EXPECT_EQ(runTool(dir, connect + "cmd --hex 4D2D52000504"), 0) << readFile(dir / "err");
    EXPECT_EQ(readFile(dir / "out"), "DE 0A 00 0D\n");
}

TEST_F(C64Tool, EveryQuitSignalEndsTheHeadlessDriveInOrder) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::remove((dir / "drive.out").c_str());  // the socket line of the run before
        SimulatedDrive drive(dir, "C=" + fixture.path());
        ASSERT_FALSE(drive.socket.empty()) << readFile(dir / "drive.out");
        int status = drive.stop(sig);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig << ": " << status;
        EXPECT_NE(access(drive.socket.c_str(), F_OK), 0) << sig << ": the socket is left behind";
    }
}

// Sends bytes to the control socket, then half-closes; gives what comes back before the
// drive closes the connection, or "<no close>" when it stays open for five seconds.
std::string controlAnswerTo(const std::string& socketPath, const std::string& bytes) {
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (!fd.valid() || connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return "<no connection>";
    if (write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "<not sent>";
    shutdown(fd.get(), SHUT_WR);
    std::string answer;
    for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return "<no close>";
        char buf[256];
        ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n <= 0) return answer;
        answer.append(buf, static_cast<size_t>(n));
    }
}

TEST_F(C64Tool, AMalformedRequestIsDroppedAndTheNextClientServed) {
    SimulatedDrive drive(dir, "C=" + fixture.path());
    ASSERT_FALSE(drive.socket.empty()) << readFile(dir / "drive.out");
    for (const char* request : {"HELLO\n", "IECDRIVE-C64 1\nstep fly 8 0 -1 0\nend\n", "IECDRIVE-C64 1\nstep lo",
                                ""}) {
        EXPECT_EQ(controlAnswerTo(drive.socket, request), "") << request;
        EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' list"), 0) << request << readFile(dir / "err");
        EXPECT_NE(readFile(dir / "out").find("BLOCKS FREE."), std::string::npos) << request;
    }
    int status = drive.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A control socket at path that answers one request with answer, as a drive would; request
// is what it was asked once the tool is done.
class OneAnswerDrive {
public:
    OneAnswerDrive(const std::string& path, const ControlResponse& answer) : _listen(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(_listen.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(_listen.get(), 1) != 0)
            ADD_FAILURE() << "no socket at " << path;
        _thread = std::thread([this, answer] {
            pollfd p{_listen.get(), POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) return;
            FileDescriptor client(accept(_listen.get(), nullptr, nullptr));
            std::string in;
            size_t used;
            char buf[4096];
            while (util_decodeRequest(in, request, used) == 0) {
                ssize_t n = read(client.get(), buf, sizeof buf);
                if (n <= 0) return;
                in.append(buf, static_cast<size_t>(n));
            }
            std::string out = util_encodeResponse(answer);
            if (write(client.get(), out.data(), out.size()) != static_cast<ssize_t>(out.size())) return;
        });
    }
    ~OneAnswerDrive() { _thread.join(); }

    ControlRequest request;

private:
    FileDescriptor _listen;
    std::thread _thread;
};

// A LOAD that the drive cut short ends in READY. like a whole one; the tool reads the
// drive's status after it, and fails when the drive says so.
TEST_F(C64Tool, ALoadIsJudgedByTheDrivesStatusAfterIt) {
    const std::string loaded("\x01\x08HELLO\r", 8);  // a carriage return in the data too
    const struct {
        const char* status;
        int exit;
        const char* err;
    } cases[] = {
        {"00, OK,00,00\r", 0, "8 bytes received"},
        {"20,READ ERROR,00,00\r", 6,
         "iecdrive-c64: LOAD failed: the drive's status after it is 20,READ ERROR,00,00 (the drive cut the load "
         "short; the C64 shows READY. all the same); load it again\n"},
        {"74,DRIVE NOT READY,00,00\r", 6, "LOAD failed: the drive's status after it is 74,DRIVE NOT READY,00,00; load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string path = runtime / "fake.sock";
        std::remove(path.c_str());
        std::remove((dir / "loaded").c_str());
        const size_t all = loaded.size() + std::strlen(c.status);
        ControlResponse answer;
        answer.report.bytes.assign(loaded.begin(), loaded.end());
        answer.report.bytes.insert(answer.report.bytes.end(), c.status, c.status + std::strlen(c.status));
        answer.report.st = 0;
        answer.report.steps = {{0x40, loaded.size()}, {0, loaded.size()}, {0x40, all}, {0, all}};
        ControlRequest asked;
        {
            OneAnswerDrive drive(path, answer);
            EXPECT_EQ(runTool(dir, "--connect '" + path + "' load HELLO -o '" + (dir / "loaded") + "'"), c.exit);
            EXPECT_NE(readFile(dir / "err").find(c.err), std::string::npos) << readFile(dir / "err");
            asked = drive.request;
        }
        // The LOAD's bytes only, also when it failed (for comparing).
        EXPECT_EQ(readFile(dir / "loaded"), loaded);
        ASSERT_EQ(asked.steps.size(), 4u);
        EXPECT_EQ(asked.steps[0].kind, C64Device::Step::kLoad);
        EXPECT_EQ(asked.steps[0].text, "HELLO");
        EXPECT_EQ(asked.steps[2].kind, C64Device::Step::kInput);
        EXPECT_EQ(asked.steps[2].sa, 15);
    }
}

// Every error status after a SAVE or a sequential write fails the command, the write error
// of a write the drive could not take whole among them; 73 after a command is none. A CLOSE
// that found no device fails a write whatever the status read after it says.
TEST_F(C64Tool, TheStatusAfterAWriteOrACommandDecidesItsExit) {
    writeFile(dir / "data", std::string("\x01\x08", 2) + "DATA");
    const struct {
        std::string command;
        const char* status;
        int exit;
        uint8_t closeSt = 0;  // ST after the write's CLOSE
    } cases[] = {
        {"save GAME '" + (dir / "data") + "'", "25,WRITE ERROR,00,00\r", 7},
        {"write NOTES '" + (dir / "data") + "'", "25,WRITE ERROR,00,00\r", 7},
        {"save GAME '" + (dir / "data") + "'", "00, OK,00,00\r", 0},
        {"save GAME '" + (dir / "data") + "'", "00, OK,00,00\r", 6, 0x80},
        {"write NOTES '" + (dir / "data") + "'", "00, OK,00,00\r", 6, 0x80},
        {"save GAME '" + (dir / "data") + "'", "25,WRITE ERROR,00,00\r", 7, 0x80},
        {"cmd UI", "73,CBM DOS V2.6 1541,00,00\r", 0},
        {"cmd UI", "19,SOMETHING,00,00\r", 0},
        {"cmd X", "31,SYNTAX ERROR,00,00\r", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + ": " + c.status);
        const std::string path = runtime / "fake.sock";
        std::remove(path.c_str());
        ControlResponse answer;
        answer.report.bytes.assign(c.status, c.status + std::strlen(c.status));
        answer.report.st = 0x40;
        if (c.closeSt) answer.report.steps = {{0, 0}, {0, 0}, {c.closeSt, 0}, {0x40, answer.report.bytes.size()}};
        OneAnswerDrive drive(path, answer);
        EXPECT_EQ(runTool(dir, "--connect '" + path + "' " + c.command), c.exit);
        EXPECT_EQ(readFile(dir / "out"), std::string(c.status, std::strlen(c.status) - 1) + "\n");
    }
}

// Joins the bus at socket as a peer and gives the lines the others assert, or -1.
int linesAPeerFinds(const std::string& socketPath) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    const char greeting[] = "IECDRIVE-PEER 1\n";
    FILE* in = fdopen(fd, "r+");
    std::fputs(greeting, in);
    std::fflush(in);
    char line[128] = "";
    unsigned long long time = 0;
    int lines = -1;
    if (!std::fgets(line, sizeof line, in) || std::sscanf(line, "IECDRIVE-PEER 1 %llu %d", &time, &lines) != 2)
        lines = -1;
    std::fclose(in);
    return lines;
}

TEST_F(C64Tool, WithoutTheBuiltInC64TheBusIsFreeForAPeer) {
    // The built-in C64 holds CLOCK from its power-up on, as a real one does after reset; a
    // peer that plays the C64 needs the bus without it.
    struct Case {
        const char* option;
        int lines;
        int listStatus;
    };
    for (const Case& c : {Case{nullptr, 2, 0}, Case{"--no-c64", 0, 6}}) {
        const char* name = c.option ? c.option : "built-in C64";
        std::remove((dir / "drive.out").c_str());  // the socket line of the run before
        SimulatedDrive drive(dir, "C=" + fixture.path(), c.option ? std::vector<std::string>{c.option} : std::vector<std::string>{});
        ASSERT_FALSE(drive.socket.empty()) << readFile(dir / "drive.out");
        EXPECT_EQ(linesAPeerFinds(drive.socket), c.lines) << name;
        EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' list"), c.listStatus) << name << readFile(dir / "err");
        int status = drive.stop();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " " << status;
    }
}

// Without --connect or --drive the tool finds the one running drive by itself, and says
// which; with two it names both and does nothing. The first drive also holds the fixed name.
TEST_F(C64Tool, FindsTheOneRunningDrive) {
    const std::string fixedName = runtime / "iecdrive.sock";
    EXPECT_EQ(runTool(dir, "list"), 0) << "no drive runs: the tool builds its own";
    EXPECT_EQ(readFile(dir / "err").find("using the running drive"), std::string::npos);

    SimulatedDrive first(dir, "C=" + fixture.path(), {}, "first");
    ASSERT_FALSE(first.socket.empty()) << readFile(dir / "first.out");
    EXPECT_NE(readFile(dir / "first.out").find("control socket also at " + fixedName + "\n"), std::string::npos);
    EXPECT_EQ(runTool(dir, "load NOPE"), 4);
    EXPECT_NE(readFile(dir / "err").find("iecdrive-c64: using the running drive at " + first.socket + "\n"),
              std::string::npos)
        << readFile(dir / "err");
    EXPECT_EQ(runTool(dir, "--connect '" + fixedName + "' list"), 0) << readFile(dir / "err");

    {
        SimulatedDrive second(dir, "C=" + fixture.path(), {}, "second");
        ASSERT_FALSE(second.socket.empty());
        EXPECT_EQ(readFile(dir / "second.out").find("also at"), std::string::npos) << "the fixed name is taken";
        EXPECT_EQ(runTool(dir, "list"), 2);
        std::string err = readFile(dir / "err");
        EXPECT_NE(err.find("2 drives are running; choose one with --connect:\n"), std::string::npos) << err;
        EXPECT_NE(err.find("  " + first.socket + "\n"), std::string::npos) << err;
        EXPECT_NE(err.find("  " + second.socket + "\n"), std::string::npos) << err;
    }
    first.stop();
    EXPECT_NE(access(fixedName.c_str(), F_OK), 0) << "the fixed name is left behind";
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + quote(runtime.path()) + ")\"").c_str()), 0) << "sockets left";
}

// A fixed name left by a drive that was killed is taken over by the next one.
TEST_F(C64Tool, TakesOverAStaleFixedName) {
    ASSERT_EQ(symlink("iecdrive-999999999.sock", (runtime / "iecdrive.sock").c_str()), 0);
    SimulatedDrive drive(dir, "C=" + fixture.path());
    ASSERT_FALSE(drive.socket.empty());
    char target[256] = {};
    ASSERT_GT(readlink((runtime / "iecdrive.sock").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(runtime / target, drive.socket);
}

// --log FILE: the start-up lines and the log, written out line by line while the drive runs.
TEST_F(C64Tool, LogFileHoldsStartUpAndLog) {
    SimulatedDrive drive(dir, "C=" + fixture.path(), {"--log", dir / "drive.log"});
    ASSERT_FALSE(drive.socket.empty());
    EXPECT_EQ(runTool(dir, "--connect '" + drive.socket + "' list"), 0);
    // Before the drive ends: nothing waits in a buffer.
    std::string log = readFile(dir / "drive.log");
    for (const char* line : {"checking devices... C Z ok", "device 8 on the simulated bus, cable at 378h: C: ",
                             "control socket: ", "Protocol::handleLISTEN(): open -> '$'\n", "sending directory...\n",
                             // The debug lines are kept for the file.
                             "FileSystemDOS::check(): ok... C:\\\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(readFile(dir / "drive.out").rfind("checking devices... C Z ok", 0), 0u) << "the console still shows it";
    EXPECT_EQ(readFile(dir / "drive.err").find("check(): "), std::string::npos) << readFile(dir / "drive.err");
}

}  // namespace
