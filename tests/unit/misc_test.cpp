#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "misc/log.h"
#include "misc/util.h"
#include "misc/vector.h"
#include "test_support.h"

namespace {

void* item(intptr_t n) { return reinterpret_cast<void*>(n); }

TEST(Vector, GrowsTenSlotsAtATime) {
    Vector<void*> v;
    EXPECT_EQ(v.capacity(), 0);
    const int expected[] = {10, 20, 30};
    for (int i = 0; i < 25; ++i) {
        v.push(item(i + 1));
        EXPECT_EQ(v.capacity(), expected[i / 10]) << i;
    }
    EXPECT_EQ(v.size(), 25);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(v[i], item(i + 1)) << "kept across growth";
}

TEST(Vector, PopGivesTheLastElementAndPushReusesItsSlot) {
    Vector<void*> v;
    v.push(item(7));
    void** slot = &v.top();
    EXPECT_EQ(v.pop(), item(7));
    EXPECT_EQ(v.size(), 0);
    v.push(item(8));
    EXPECT_EQ(&v.top(), slot);
    EXPECT_EQ(v.top(), item(8));
    EXPECT_EQ(v.capacity(), 10);
}

using VectorDeathTest = ::testing::Test;

void popEmpty() {
    Vector<void*> v;
    v.pop();
}
void topEmpty() {
    Vector<void*> v;
    v.top();
}
void indexNegative() {
    Vector<void*> v;
    v.push(item(1));
    v[-1];
}
void indexPastEnd() {
    Vector<void*> v;
    v.push(item(1));
    v[1];
}

TEST_F(VectorDeathTest, BrokenBoundsStopWithTheAssertionReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        void (*misuse)();
        const char* expression;
    } cases[] = {
        {popEmpty, "_size > 0"},
        {topEmpty, "_size > 0"},
        {indexNegative, "idx >= 0"},
        {indexPastEnd, "idx < _size"},
    };
    for (const auto& c : cases) {
        std::string report =
            std::string("^assertion failed \\(file: misc/vector, line: [0-9]+\\)\n") + c.expression + "\n\n$";
        EXPECT_EXIT(c.misuse(), ::testing::KilledBySignal(SIGTRAP), report) << c.expression;
    }
}

TEST(UtilMatch, StarAndQuestionMarkAsA1541MatchesThem) {
    const struct {
        const char* pattern;
        const char* name;
        int match;
    } cases[] = {
        // "*" ends the comparison, whatever follows it on either side; "?" is any one character.
        {"GAME*", "GAME", 1},     {"GAME*", "GAME.PRG", 1}, {"*", "ANYTHING", 1}, {"*", "", 1},
        {"G*X", "GAME", 1},       {"GAME", "GAME.PRG", 0},  {"GAME.PRG", "GAME", 0}, {"G?ME", "GAME", 1},
        {"G?ME", "G?ME", 1},      {"", "", 1},              {"", "GAME", 0},       {"game", "GAME", 0},
        {"GAME", "GAME", 1},      {"G*", "G*ME", 1},        {"A*B", "A*C", 1},     {"GAMES", "GAME", 0},
        {"?ELLO", "HELLO", 1},    {"?ELLO", "ELLO", 0},     {"HELL?", "HELLO!", 0}, {"??", "A", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(util_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Identity of what a standard descriptor refers to.
std::pair<dev_t, ino_t> identity(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// Points standard input at a file for the lifetime of the object.
class StdinFrom {
public:
    explicit StdinFrom(const std::string& path) : _saved(dup(0)) { EXPECT_TRUE(std::freopen(path.c_str(), "r", stdin)); }
    ~StdinFrom() {
        dup2(_saved, 0);
        close(_saved);
    }

private:
    int _saved;
};

// Debug lines go to the --log file in their place among the others, and to the log stream
// only while they are shown there.
TEST(Log, DebugLinesReachTheLogFileAndTheStreamOnlyWhenShown) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(openLogFile(dir / "log", error)) << error;
    {
        LogCapture log(false);
        logf("line %d\n", 1);
        logDebugf("FileSystemT64::check(): %s\n", "failed!");
        logf("line %d\n", 2);
        EXPECT_EQ(log.text(), "line 1\nline 2\n");
    }
    {
        LogCapture log(true);
        logDebugf("shown %s\n", std::string(600, 'x').c_str());  // longer than the buffer on the stack
        EXPECT_EQ(log.text(), "shown " + std::string(600, 'x') + "\n");
    }
    closeLogFile();
    EXPECT_EQ(readFile(dir / "log"), "line 1\nFileSystemT64::check(): failed!\nline 2\nshown " + std::string(600, 'x') + "\n");
    EXPECT_FALSE(logDebugShown()) << "a capture leaves the setting as it found it";
}

TEST(UtilSystem, WordsReachTheToolUnchanged) {
    TempDir dir;
    std::string out = dir / "out";
    LogCapture log;
    std::vector<std::string> words = {"printf", "[%s]\\n", "two words", "say \"hi\" 'there'", "> " + (dir / "x"),
                                      "a|b;c", "$HOME"};
    EXPECT_EQ(util_system(words, out.c_str(), true), 0);
    EXPECT_EQ(readFile(out), "[two words]\n[say \"hi\" 'there']\n[> " + (dir / "x") + "]\n[a|b;c]\n[$HOME]\n");
    EXPECT_EQ(access((dir / "x").c_str(), F_OK), -1) << "no shell redirected anything";
    EXPECT_EQ(log.text(), "util_system(): printf [%s]\\n two words say \"hi\" 'there' > " + (dir / "x") +
                              " a|b;c $HOME > " + out + "\n");
}

TEST(UtilSystem, ToolOutputGoesToTheFileAndItsErrorsNowhere) {
    TempDir dir;
    std::string out = dir / "out";
    writeFile(out, "old contents that must go");
    LogCapture log;
    EXPECT_EQ(util_system({"sh", "-c", "echo to-out; echo to-err >&2; exit 3"}, out.c_str(), true), 3);
    EXPECT_EQ(readFile(out), "to-out\n");
}

TEST(UtilSystem, QuietInputGivesTheToolEndOfInput) {
    TempDir dir;
    writeFile(dir / "in", "typed by the user\n");
    StdinFrom input(dir / "in");
    LogCapture log;
    EXPECT_EQ(util_system({"cat"}, (dir / "quiet").c_str(), true), 0);
    EXPECT_EQ(readFile(dir / "quiet"), "");
    EXPECT_EQ(util_system({"cat"}, (dir / "loud").c_str(), false), 0);
    EXPECT_EQ(readFile(dir / "loud"), "typed by the user\n");
}

TEST(UtilSystem, StandardDescriptorsAreTheSameAfterwardsEvenWhenTheToolCannotStart) {
    TempDir dir;
    writeFile(dir / "in", "");
    StdinFrom input(dir / "in");
    LogCapture log;
    auto in = identity(0), out = identity(1), err = identity(2);
    const std::vector<std::vector<std::string>> tools = {
        {"true"}, {"false"}, {"no-such-tool-anywhere"}, {dir / "in"} /* not executable */};
    for (const auto& tool : tools) {
        for (bool quiet : {true, false}) {
            int status = util_system(tool, (dir / "out").c_str(), quiet);
            EXPECT_EQ(status == 0, tool[0] == "true") << tool[0];
            EXPECT_EQ(identity(0), in) << tool[0];
            EXPECT_EQ(identity(1), out) << tool[0];
            EXPECT_EQ(identity(2), err) << tool[0];
        }
    }
}

// Sets or removes an environment variable for the lifetime of the object.
TEST(UtilTempname, TakesTmpdirThenTempThenTmp) {
    TempDir a, b, c;
    const struct {
        const char* tmpdir;
        const char* temp;
        const char* tmp;
        std::string expectedDir;
    } cases[] = {
        {a.path().c_str(), b.path().c_str(), c.path().c_str(), a.path()},
        {nullptr, b.path().c_str(), c.path().c_str(), b.path()},
        {"", nullptr, c.path().c_str(), c.path()},
        {nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const auto& k : cases) {
        EnvOverride v1("TMPDIR", k.tmpdir), v2("TEMP", k.temp), v3("TMP", k.tmp);
        std::string name = util_tempname();
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.substr(0, name.rfind('/')), k.expectedDir);
        struct stat st {};
        EXPECT_EQ(stat(name.c_str(), &st), 0) << "the file is created";
        EXPECT_EQ(st.st_size, 0);
        unlink(name.c_str());
    }
}

}  // namespace
