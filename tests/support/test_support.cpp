#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "misc/log.h"

LogCapture::LogCapture(bool debug) : _previous(logStream()), _previousDebug(logDebugShown()) {
    setLogStream(&_buffer);
    setLogDebugShown(debug);
}
LogCapture::~LogCapture() {
    setLogStream(_previous);
    setLogDebugShown(_previousDebug);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/iectestXXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    _path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

EnvOverride::EnvOverride(const char* name, const char* value) : _name(name) {
    const char* old = std::getenv(name);
    _had = old != nullptr;
    if (old) _old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

EnvOverride::~EnvOverride() {
    if (_had) setenv(_name.c_str(), _old.c_str(), 1);
    else unsetenv(_name.c_str());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeDir(const std::string& path) { std::filesystem::create_directories(path); }

int run(const std::string& commandLine) {
    int status = std::system(commandLine.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runTool(const std::vector<std::string>& argv, const ToolRun& where) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int out = ::open(where.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(where.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (!where.dir.empty() && chdir(where.dir.c_str()) != 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int gzipFile(const std::string& from, const std::string& to) { return runTool({"gzip", "-c", from}, ToolRun::output(to)); }

std::string quote(const std::string& word) { return "'" + word + "'"; }

std::string binDir() {
    const char* bin = std::getenv("IECDRIVE_BIN");
    EXPECT_NE(bin, nullptr) << "IECDRIVE_BIN is not set";
    return bin ? bin : ".";
}

int countFiles(const std::string& dir, const std::string& prefix) {
    int n = 0;
    DIR* d = opendir(dir.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ++n;
    closedir(d);
    return n;
}

const std::string& privateMountsRefused() {
    static const std::string why = []() -> std::string {
        if (geteuid() != 0) return "not root";
        if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of its own: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("\"/\" cannot be made private (is it a mount point?): ") + std::strerror(errno);
        return "";
    }();
    return why;
}
