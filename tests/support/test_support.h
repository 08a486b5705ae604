#pragma once

#include <sstream>
#include <string>
#include <vector>

// Points the log stream at a string for the lifetime of the object; with debug, the debug
// lines go there too, as they go to a --log file.
class LogCapture {
public:
    explicit LogCapture(bool debug = true);
    ~LogCapture();
    std::string text() const { return _buffer.str(); }
    void clear() { _buffer.str(""); }

private:
    std::ostringstream _buffer;
    std::ostream* _previous;
    bool _previousDebug;
};

// A fresh directory under the temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Points an environment variable elsewhere for the lifetime of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string _name;
    std::string _old;
    bool _had;
};

void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::string readFile(const std::string& path);
void makeDir(const std::string& path);
// Runs a shell command line of the test's own (fixture tools); gives its exit status.
int run(const std::string& commandLine);
// Where a tool run by runTool reads and writes.
struct ToolRun {
    std::string outFile = "/dev/null";  // its standard output, created or emptied
    std::string errFile = "/dev/null";  // its standard error
    std::string dir;                    // its working directory; the test's when empty

    static ToolRun output(const std::string& file) {
        ToolRun r;
        r.outFile = file;
        return r;
    }
    static ToolRun in(const std::string& directory) {
        ToolRun r;
        r.dir = directory;
        return r;
    }
};
// Runs a fixture tool found through the search path with its argument words, never through
// a shell, so that paths need no quoting; gives its exit status, -1 when it did not end
// normally.
int runTool(const std::vector<std::string>& argv, const ToolRun& where = ToolRun());
// gzip -c `from` > `to`.
int gzipFile(const std::string& from, const std::string& to);
// word in single quotes, for the test's own command lines.
std::string quote(const std::string& word);
// The directory of the built programs, as the test run sets IECDRIVE_BIN; a failure of the
// test (and ".") when it is not set.
std::string binDir();
// Number of files in dir whose name starts with prefix.
int countFiles(const std::string& dir, const std::string& prefix);
// Why this test process cannot have mounts of its own, which no other process sees; "" when
// it can, and then it has its own mount namespace from the first call on. Its mounts must not
// propagate, so the namespace is made private from "/" down, which needs root and a "/" that
// is a mount point (in a chroot it often is not).
const std::string& privateMountsRefused();
