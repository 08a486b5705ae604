// iecdrive-c64: the virtual C64 as a tool. It does what a C64 user types (LOAD"$",8 and
// LIST, LOAD"NAME",8, OPEN 15,8,15,"TEXT":INPUT#15, OPEN 2,8,2,"NAME,R" with GET#2, SAVE)
// and prints what the C64 would see,
// either against a running "iecdrive --simulate" or against the real drive objects built
// here, headless, on the simulated board.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "c64/basic_list.h"
#include "c64/c64.h"
#include "c64/c64_session.h"
#include "control/control_protocol.h"
#include "control/control_server.h"
#include "control/socket_name.h"
#include "fs/drive.h"
#include "fs/unpack_limit.h"
#include "misc/log.h"
#include "platform/dos_host.h"
#include "platform/quit_signals.h"
#include "platform/status_row.h"
#include "program.h"

namespace {

constexpr int kExitOk = 0, kExitNoDrive = 1, kExitUsage = 2, kExitChdir = 3, kExitNotFound = 4, kExitNotPresent = 5,
              kExitBus = 6, kExitDriveError = 7, kExitBusy = 8;

// The drive's status codes below 20 are no errors, nor is 73, its greeting after a reset.
constexpr int kFirstError = 20, kGreeting = 73, kReadError = 20;

const char kUsage[] =
    "usage: iecdrive-c64 [--connect SOCKET | [--drive L=DIR]... [--write L]... [--cd NAME]...] [--device N]\n"
    "                    [--unpack-limit SIZE] [--status-row FILE] [-v]\n"
    "                    COMMAND\n"
    "Acts as a C64 on the serial bus of a simulated drive and prints what the C64 sees.\n"
    "\n"
    "Commands:\n"
    "  list [PATTERN]   LOAD\"$\",8 (LOAD\"$:PATTERN\",8), then the listing as LIST shows it\n"
    "  list --raw [PATTERN]  the same, the received bytes (load address first)\n"
    "  load NAME [-o FILE]  LOAD\"NAME\",8, the received bytes (load address first; to FILE\n"
    "                    even after a bus failure), then the drive's status\n"
    "  load !NAME [-o FILE]  LOAD\"!NAME\",8,1: the drive's fast loader, run on the C64's 6502,\n"
    "                    loads NAME; the same output\n"
    "  read NAME [-o FILE]  OPEN 2,8,2,\"NAME,R\" and GET#2 to the end: the file's bytes\n"
    "  status           OPEN 15,8,15:INPUT#15: the drive's status line\n"
    "  cmd TEXT         OPEN 15,8,15,\"TEXT\":INPUT#15: the status after the command\n"
    "  cmd --hex BYTES  the same with the bytes written in hex (4D2D5200050A or 4D 2D 52 ...),\n"
    "                    and what channel 15 answers (an M-R's bytes, or the status) in hex\n"
    "  save NAME FILE   SAVE\"NAME\",8 of FILE's bytes (load address first), then the status\n"
    "  write NAME FILE  OPEN 2,8,2,\"NAME,S,W\":PRINT#2 FILE's bytes:CLOSE 2, then the status\n"
    "\n"
    "  --connect SOCKET  use the drive of a running 'iecdrive --simulate' (its control socket);\n"
    "                    without --connect, --drive or --cd the one running drive is used\n"
    "  --drive L=DIR     build the drive here, with host directory DIR as DOS drive L:\n"
    "  --write L         let the C64 write to drive L: of the drive built here\n"
    "  --cd NAME         enter NAME from the drive list on, as the directory window would\n"
    "  --device N        the drive's device number, 8 to 30 (default 8)\n"
    "  --status-row FILE write every status-row character of the drive to FILE\n"
    "  --unpack-limit SIZE  as iecdrive's, for the drive built here\n"
    "  -v, --verbose     show the start-up lines and the log of the drive built here\n"
    "  --timing NAME     as iecdrive's (default or sprites), for the drive built here\n"
    "  --help, --version show this text, or the version, and exit\n"
    "\n"
    "Exit status: 0 success, 1 no drive, 2 usage, 3 a --cd failed, 4 ?FILE NOT FOUND,\n"
    "5 ?DEVICE NOT PRESENT, 6 any other bus failure (a LOAD the drive says it cut short too,\n"
    "and a save or write whose data or CLOSE failed on the bus though the status is none),\n"
    "7 the drive's status after cmd, read, save or write is an error (20 or above, but 73),\n"
    "8 the drive is busy with too many clients.\n";

struct ToolOptions {
    std::string connect;
    DosHost host = DosHost::withDefaults();
    bool standaloneOptions = false;
    std::vector<std::string> cds;
    std::string statusRowFile;
    int64_t unpackLimit = kDefaultUnpackLimit;
    ProtocolTiming timing;
    std::string command;
    bool raw = false;
    bool hex = false;  // cmd --hex: the command and its answer as hex bytes
    std::string argument;
    std::string outFile;
    std::string data;  // save, write: the bytes to send
    int device = 8;
    bool verbose = false;  // -v: the drive's start-up lines and log on standard error
    std::string removals;  // every --drive L= given, for naming them
};

// Appends to data, and on a read error returns false with the part read so far still in it. An
// empty file is a success that adds nothing.
bool readAll(const char* path, std::string& data) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) data.append(buf, n);
    // fread gives 0 at the end of the file and on an error alike, so only ferror tells them apart,
    // and it has to be asked before the stream is closed.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Returns the exit status so that a caller can report and leave in one statement.
int usage(const char* problem, const char* word) {
    std::fprintf(stderr, "iecdrive-c64: %s '%s'\nTry 'iecdrive-c64 --help'.\n", problem, word);
    return kExitUsage;
}

// Pairs of hex digits, blanks allowed between the pairs; false for anything else or nothing.
bool parseHex(const char* text, std::string& bytes) {
    bytes.clear();
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(p[0])) || !std::isxdigit(static_cast<unsigned char>(p[1])))
            return false;
        const char pair[3] = {p[0], p[1], 0};
        bytes += static_cast<char>(std::strtoul(pair, nullptr, 16));
        p += 2;
    }
    return !bytes.empty();
}

// -1 when the tool is to run, else its exit status.
int parseOptions(int argc, char** argv, ToolOptions& o) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--verbose") == 0) {
            o.verbose = true;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("iecdrive-c64 %s\n%s", IECDRIVE_VERSION, kVersionLicence);
            return kExitOk;
        }
        bool known = std::strcmp(arg, "--connect") == 0 || std::strcmp(arg, "--drive") == 0 ||
                     std::strcmp(arg, "--write") == 0 || std::strcmp(arg, "--cd") == 0 ||
                     std::strcmp(arg, "--status-row") == 0 || std::strcmp(arg, "--unpack-limit") == 0 ||
                     std::strcmp(arg, "--device") == 0 || std::strcmp(arg, "--timing") == 0;
        if (!known) return usage("unknown option", arg);
        if (i + 1 == argc) return usage("missing value after", arg);
        const char* value = argv[++i];
        if (std::strcmp(arg, "--connect") == 0) {
            o.connect = value;
        } else if (std::strcmp(arg, "--drive") == 0) {
            std::string error;
            if (!o.host.parseMapping(value, &error)) {
                std::fprintf(stderr, "iecdrive-c64: --drive %s: %s\n", value, error.c_str());
                return kExitUsage;
            }
            if (value[2] == '\0') o.removals += (o.removals.empty() ? "--drive " : " --drive ") + std::string(value);
            o.standaloneOptions = true;
        } else if (std::strcmp(arg, "--device") == 0) {
            if (!util_parseDevice(value, o.device)) return usage("bad device number (expected 8 to 30)", value);
        } else if (std::strcmp(arg, "--write") == 0) {
            if (!o.host.parseWritable(value)) return usage("bad drive letter (expected L)", value);
            o.standaloneOptions = true;
        } else if (std::strcmp(arg, "--cd") == 0) {
            o.cds.push_back(value);
            o.standaloneOptions = true;
        } else if (std::strcmp(arg, "--unpack-limit") == 0) {
            if (!util_parseSize(value, o.unpackLimit)) return usage("bad size (expected N, NK, NM or NG)", value);
            o.standaloneOptions = true;
        } else if (std::strcmp(arg, "--timing") == 0) {
            if (!ProtocolTiming::named(value, o.timing)) return usage("bad timing (expected default or sprites)", value);
            o.standaloneOptions = true;
        } else {
            o.statusRowFile = value;
        }
    }
    if (!o.connect.empty() && o.standaloneOptions) return usage("--connect takes no --drive or --cd", "--connect");
    if (o.connect.empty()) {
        const std::string problem = util_driveMapProblem(o.host, o.removals);
        if (!problem.empty()) {
            std::fprintf(stderr, "iecdrive-c64: %s\n", problem.c_str());
            return kExitUsage;
        }
    }
    if (i == argc) {
        std::fputs("iecdrive-c64: missing command (list, load, read, status, cmd, save or write)\n"
                   "Try 'iecdrive-c64 --help'.\n",
                   stderr);
        return kExitUsage;
    }
    o.command = argv[i++];
    if (o.command == "list") {
        if (i < argc && std::strcmp(argv[i], "--raw") == 0) {
            o.raw = true;
            ++i;
        }
        if (i < argc && std::strncmp(argv[i], "--", 2) != 0) o.argument = argv[i++];
    } else if (o.command == "load" || o.command == "cmd" || o.command == "read") {
        if (o.command == "cmd" && i < argc && std::strcmp(argv[i], "--hex") == 0) {
            o.hex = true;
            if (++i == argc) return usage("missing bytes after", "--hex");
            if (!parseHex(argv[i], o.argument)) return usage("bad hex bytes (expected pairs of hex digits)", argv[i]);
            ++i;
        } else {
            if (i == argc) return usage("missing argument after", o.command.c_str());
            o.argument = argv[i++];
        }
        if (o.command != "cmd" && i + 1 < argc && std::strcmp(argv[i], "-o") == 0) {
            o.outFile = argv[i + 1];
            i += 2;
        }
    } else if (o.command == "save" || o.command == "write") {
        if (i + 1 >= argc) return usage("missing NAME and FILE after", o.command.c_str());
        o.argument = argv[i++];
        const char* file = argv[i++];
        if (!readAll(file, o.data)) {
            std::fprintf(stderr, "iecdrive-c64: cannot read %s\n", file);
            return kExitUsage;
        }
    } else if (o.command != "status") {
        return usage("unknown command", o.command.c_str());
    }
    if (i < argc) return usage("unexpected argument", argv[i]);
    return -1;
}

std::vector<C64Device::Step> programFor(const ToolOptions& o) {
    if (o.command == "list") return C64Device::loadProgram(o.argument.empty() ? "$" : "$:" + o.argument, o.device);
    if (o.command == "load") {
        // A LOAD the drive cut short ends in READY. as a whole one does: only the drive's
        // status tells them apart, so it is read afterwards, as a careful user would.
        // "!NAME": LOAD"!NAME",8,1, whose stub, run on the C64's 6502, loads NAME fast.
        std::vector<C64Device::Step> steps = !o.argument.empty() && o.argument[0] == '!' ? C64Device::bootProgram(o.argument, false, o.device)
                                                                  : C64Device::loadProgram(o.argument, o.device);
        for (const C64Device::Step& s : C64Device::statusProgram("", o.device)) steps.push_back(s);
        return steps;
    }
    if (o.command == "read") return C64Device::readProgram(o.argument, o.device);
    if (o.command == "save" || o.command == "write") {
        std::vector<C64Device::Step> steps = o.command == "save" ? C64Device::saveProgram(o.argument, o.data, o.device)
                                                                 : C64Device::writeProgram(o.argument, o.data, o.device);
        steps.push_back({C64Device::Step::kInput, o.device, 15, ""});  // INPUT#15: the drive's status
        return steps;
    }
    return C64Device::statusProgram(o.command == "cmd" ? o.argument : "", o.device);
}

// Every status character, in order; the spinner's turns are left out.
class FileStatusRow : public StatusRow {
public:
    // The file may be null, when no --status-row was given; the characters are then dropped. It is
    // borrowed: main opens and closes it.
    explicit FileStatusRow(FILE* f) : _f(f) {}
    void putCell(int /*column*/, uint8_t ch) override {
        if (_f) std::fputc(ch, _f);
    }
    void putSpinner(int /*column*/, uint8_t /*ch*/) override {}

private:
    FILE* _f;
};

bool writeAll(FILE* f, const std::vector<uint8_t>& bytes) {
    // The flush brings out errors that buffering would hide until later, which matters for
    // standard output, as it is not closed here. An empty vector counts as written, 0 bytes of 0.
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
}

// The received bytes to -o FILE, or to standard output.
int writeOutput(const ToolOptions& o, const std::vector<uint8_t>& data) {
    FILE* out = o.outFile.empty() ? stdout : std::fopen(o.outFile.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "iecdrive-c64: cannot write %s\n", o.outFile.c_str());
        return kExitBus;
    }
    bool ok = writeAll(out, data);
    // fclose stands first so that it runs even after a failed write; with ok in front, the short
    // circuit would leave the file open.
    if (out != stdout) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "iecdrive-c64: cannot write %s\n", o.outFile.empty() ? "the output" : o.outFile.c_str());
        return kExitBus;
    }
    return kExitOk;
}

// The code of a status line, or -1 when it is none.
int statusCode(const std::string& line) {
    if (line.size() < 2 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])))
        return -1;
    return std::atoi(line.c_str());
}

bool isErrorStatus(const std::string& line) {
    const int code = statusCode(line);
    return code < 0 || (code >= kFirstError && code != kGreeting);
}

// The status line at the start of bytes, up to its carriage return; taken from bytes.
std::string takeStatusLine(std::vector<uint8_t>& bytes) {
    auto cr = std::find(bytes.begin(), bytes.end(), '\r');
    std::string line(bytes.begin(), cr);
    bytes.erase(bytes.begin(), cr == bytes.end() ? cr : cr + 1);
    return line;
}

// Prints what the C64 saw and gives the exit status.
int finish(const ToolOptions& o, C64Device::Report r) {
    // load: the LOAD's bytes and ST; the status read after it follows.
    std::vector<uint8_t> status;
    if (o.command == "load" && !r.steps.empty()) {
        const auto end = r.bytes.begin() + static_cast<long>(r.steps[0].bytes);
        status.assign(end, r.bytes.end());
        r.bytes.erase(end, r.bytes.end());
        if (r.outcome == C64Device::Outcome::kOk) r.st = r.steps[0].st;
    }
    double seconds = static_cast<double>((r.end - r.start).count()) / 1e9;
    std::fprintf(stderr, "%zu bytes received in %.6f s of bus time, %.0f bytes/s\n", r.bytes.size(), seconds,
                 seconds > 0 ? static_cast<double>(r.bytes.size()) / seconds : 0.0);
    switch (r.outcome) {
    case C64Device::Outcome::kOk:
        break;
    case C64Device::Outcome::kFileNotFound:
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return kExitNotFound;
    case C64Device::Outcome::kDeviceNotPresent:
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return kExitNotPresent;
    case C64Device::Outcome::kHang:
        std::fprintf(stderr, "iecdrive-c64: the C64 hangs: %s (ST=$%02X)\n", r.hangWhere.c_str(), r.st);
        return kExitBus;
    default:
        std::fprintf(stderr, "iecdrive-c64: %s (ST=$%02X)\n",
                     r.message.empty() ? "the C64 is gone from the bus" : r.message.c_str(), r.st);
        return kExitBus;
    }
    if (r.spuriousEoi || (r.st & ~0x40)) {
        std::fprintf(stderr, "iecdrive-c64: bus failure: ST=$%02X%s\n", r.st,
                     r.spuriousEoi ? ", a late byte taken for the last one (spurious EOI)" : "");
        // What the C64 loaded all the same (BASIC shows no error for a failure after the
        // data, an UNTALK that went unanswered), for comparing.
        if (o.command == "load" && !o.outFile.empty()) writeOutput(o, r.bytes);
        return kExitBus;
    }
    std::vector<uint8_t> data = r.bytes;
    if (o.command == "load") {
        const std::string line = takeStatusLine(status);
        if (isErrorStatus(line)) {
            std::fprintf(stderr, "iecdrive-c64: LOAD failed: the drive's status after it is %s%s; load it again\n",
                         line.empty() ? "missing" : line.c_str(),
                         statusCode(line) == kReadError ? " (the drive cut the load short; the C64 shows READY. all the same)"
                                                        : "");
            if (!o.outFile.empty()) writeOutput(o, data);
            return kExitBus;
        }
    } else if (o.hex) {
        for (size_t k = 0; k < data.size(); ++k) std::printf(k ? " %02X" : "%02X", data[k]);
        std::printf("\n");
        // An answer that is a status line (no M-R's bytes) may be an error.
        const bool line = !data.empty() && data.back() == '\r' && statusCode(std::string(data.begin(), data.end())) >= 0;
        return line && isErrorStatus(std::string(data.begin(), data.end())) ? kExitDriveError : kExitOk;
    } else if (o.command != "list") {
        // The status line comes first, up to its carriage return; read's file follows it.
        const std::string line = takeStatusLine(data);
        const bool error = isErrorStatus(line);
        if (o.command != "read") {
            std::printf("%s\n", line.c_str());
            if (o.command != "status" && error) return kExitDriveError;
            // ST is cleared at each step: a SAVE or CLOSE the drive did not answer shows only in
            // its own step, and BASIC reports neither, but the file may not be written.
            const bool writes = o.command == "save" || o.command == "write";
            for (size_t k = 0; writes && k + 1 < r.steps.size(); ++k) {
                if (r.steps[k].st & ~0x40) {
                    std::fprintf(stderr, "iecdrive-c64: bus failure in the %s: ST=$%02X; the file may not be written\n",
                                 k == 0 ? "OPEN" : k + 2 == r.steps.size() ? "CLOSE" : "data", r.steps[k].st);
                    return kExitBus;
                }
            }
            return kExitOk;
        }
        if (error) {
            std::fprintf(stderr, "%s\n", line.c_str());
            return statusCode(line) == 62 ? kExitNotFound : kExitDriveError;
        }
    }
    if (o.command == "list" && !o.raw) {
        std::string text = util_listBasic(data);
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        return writeOutput(o, data);
    }
    return kExitOk;
}

// The drive's notices from `from` on, on standard error, when its log is not shown there.
void printNotices(const ToolOptions& o, const C64Session& session, size_t& from) {
    for (; from < session.notices().size(); ++from)
        if (!o.verbose) std::fprintf(stderr, "iecdrive-c64: %s\n", session.notices()[from].c_str());
}

int runStandalone(const ToolOptions& o, FILE* statusFile) {
    // A quit signal ends the load in order, so that the drive removes its temporary files.
    QuitSignals quitSignals;
    ProgramOptions options;
    options.simulate = true;
    options.host = o.host;
    options.device = o.device;
    options.unpackLimit = o.unpackLimit;
    options.timing = o.timing;
    // With -v the drive's console lines and its log go to standard error; standard output
    // carries only the result. Without, only what the drive tells its user is shown.
    std::unique_ptr<FILE, int (*)(FILE*)> quiet(o.verbose ? nullptr : std::fopen("/dev/null", "we"), std::fclose);
    if (quiet) setLogStream(nullLogStream());
    Program program(options, quiet ? quiet.get() : stderr);
    int status = kExitOk;
    if (!program.startUp()) {
        status = program.inputRefused() ? kExitUsage : program.foundNoDrive() ? kExitNoDrive : kExitBus;
        if (status == kExitNoDrive) std::fputs("iecdrive-c64: no drive: none of the mapped directories can be read\n", stderr);
    } else {
        FileStatusRow statusRow(statusFile);
        std::unique_ptr<C64Session> session = program.c64Session(statusRow);
        size_t shown = 0;
        for (const std::string& name : o.cds) {
            if (program.drive->chdir(name.c_str()) < 0) {
                printNotices(o, *session, shown);
                std::fprintf(stderr, "iecdrive-c64: cannot enter '%s'\n", name.c_str());
                status = kExitChdir;
                break;
            }
        }
        if (status == kExitOk) {
            const C64Device::Report& report = session->perform(programFor(o));
            printNotices(o, *session, shown);
            status = finish(o, report);
        }
    }
    return status;
}

int runConnected(const ToolOptions& o, FILE* statusFile) {
    ControlRequest request;
    request.steps = programFor(o);
    ControlResponse response;
    std::string error;
    switch (util_controlCall(o.connect, request, response, error)) {
    case ControlCall::kAnswered:
        break;
    case ControlCall::kBusy:
        std::fprintf(stderr,
                     "iecdrive-c64: %s: the drive is busy: %zu clients are using it already; try again later\n",
                     o.connect.c_str(), C64ControlServer::kMaxClients);
        return kExitBusy;
    case ControlCall::kFailed:
        std::fprintf(stderr, "iecdrive-c64: %s: %s\n", o.connect.c_str(), error.c_str());
        return kExitBus;
    }
    if (statusFile) std::fwrite(response.statusRow.data(), 1, response.statusRow.size(), statusFile);
    return finish(o, response.report);
}

// Without --connect, --drive or --cd: the one running drive of this user, if there is
// exactly one (said on standard error). Gives -1 to go on (with connect set, or empty to
// build the drive here when none runs), else the exit status.
int findRunningDrive(std::string& connect) {
    std::string dir, error;
    // No socket directory is treated like no running drive: the search ends quietly and the drive
    // is built here.
    if (!util_controlSocketDir(dir, error)) return -1;
    const std::vector<std::string> drives = util_runningDriveSockets(dir);
    if (drives.size() == 1) {
        connect = drives[0];
        std::fprintf(stderr, "iecdrive-c64: using the running drive at %s\n", connect.c_str());
        return -1;
    }
    if (drives.empty()) return -1;
    std::fprintf(stderr, "iecdrive-c64: %zu drives are running; choose one with --connect:\n", drives.size());
    for (const std::string& path : drives) std::fprintf(stderr, "  %s\n", path.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    ToolOptions o;
    // Exit statuses start at 0, which leaves -1 free to mean "go on", here and for
    // findRunningDrive.
    int status = parseOptions(argc, argv, o);
    if (status >= 0) return status;
    if (o.connect.empty() && !o.standaloneOptions) {
        status = findRunningDrive(o.connect);
        if (status >= 0) return status;
    }
    FILE* statusFile = nullptr;
    if (!o.statusRowFile.empty()) {
        // Opened before the command runs, so that a bad path is reported before anything is loaded
        // or saved.
        statusFile = std::fopen(o.statusRowFile.c_str(), "wb");
        if (!statusFile) {
            std::fprintf(stderr, "iecdrive-c64: cannot write %s\n", o.statusRowFile.c_str());
            return kExitUsage;
        }
    }
    status = o.connect.empty() ? runStandalone(o, statusFile) : runConnected(o, statusFile);
    // Buffered characters may reach the disk only at fclose, so its result counts. The failure
    // replaces only a success; an earlier error keeps its own exit status.
    if (statusFile && std::fclose(statusFile) != 0) {
        std::fprintf(stderr, "iecdrive-c64: cannot write %s\n", o.statusRowFile.c_str());
        if (status == kExitOk) status = kExitBus;
    }
    // Stands last on purpose: runStandalone has returned, so its drive objects are destroyed, and
    // the status-row file is closed.
    QuitSignals::endBySignal();
    return status;
}
