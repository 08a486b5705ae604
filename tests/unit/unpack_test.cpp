#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/archive.h"
#include "fs/file.h"
#include "fs/t64.h"
#include "fs/unpack_limit.h"
#include "misc/log.h"
#include "misc/util.h"
#include "test_support.h"

namespace {

// Sets the unpack limit for the lifetime of the object.
class LimitOverride {
public:
    explicit LimitOverride(int64_t bytes) : _before(util_unpackLimit()) { util_setUnpackLimit(bytes); }
    ~LimitOverride() { util_setUnpackLimit(_before); }

private:
    int64_t _before;
};

// Collects what reaches the user.
class Notices {
public:
    Notices() {
        setNoticeSink([this](const std::string& text) { _all.push_back(text); });
    }
    ~Notices() { setNoticeSink(nullptr); }
    std::string text() const {
        std::string all;
        for (const std::string& n : _all) all += n + "\n";
        return all;
    }

private:
    std::vector<std::string> _all;
};

// Puts a small tmpfs on dir in this test process's own mount namespace; false when it cannot.
bool smallTmpfs(const std::string& dir, bool readOnly) {
    return privateMountsRefused().empty() &&
           mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=16k") == 0;
}

// A T64 image with one 40,000-byte program.
std::string t64With(const std::string& data) {
    std::string b(96, '\0');
    b.replace(0, 13, "C64 tape file");
    b[0x22] = 1;
    b[64] = 1;
    b[66] = 0x01, b[67] = 0x08;
    uint16_t end = static_cast<uint16_t>(0x0801 + data.size());
    b[68] = static_cast<char>(end & 0xFF), b[69] = static_cast<char>(end >> 8);
    b[72] = 96;
    b.replace(64 + 16, 4, "GAME");
    return b + data;
}

std::string noise(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// What opening the first entry of the archive at path (or the file itself, without check)
// gives: its bytes, or "<refused>".
std::string loadFirst(const std::string& path, FileSystemCheck check) {
    auto file = std::make_unique<File>(nullptr, path.c_str(), nullptr, File::kRead);
    if (!check) return file->isOpen() ? readFile(file->getRealPath()) : "<refused>";
    std::unique_ptr<FileSystem> fs = check(file);
    if (!fs) return "<no filesystem>";
    DirEntry* e = fs->getDirList()->first();
    std::unique_ptr<File> member = e ? fs->openFile("C:/GAMES.ZIP/", e) : nullptr;
    return member ? readFile(member->getRealPath()) : "<refused>";
}

class UnpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(_dir / "src");
        makeDir(_dir / "tmp");
        writeFile(_dir / "src/GAME", _game);
        ASSERT_EQ(run("cd " + quote(_dir / "src") + " && zip -q -0 ../game.zip GAME && arj a -y -m0 ../game.arj GAME" +
                      " >/dev/null && lha aq ../game.lzh GAME && gzip -c GAME > ../game.gz"),
                  0);
        writeFile(_dir / "game.t64", t64With(_game.substr(0, 40000)));
    }

    struct Source {
        const char* file;
        FileSystemCheck check;  // null: the file itself, unpacked by the file layer
        const char* what;       // the name the user is told; "" for the file's own path
    };
    std::vector<Source> sources() const {
        return {{"game.zip", FileSystemZIP::check, "C:/GAMES.ZIP/GAME"},
                {"game.arj", FileSystemARJ::check, "C:/GAMES.ZIP/GAME"},
                {"game.lzh", FileSystemLHA::check, "C:/GAMES.ZIP/GAME"},
                {"game.t64", FileSystemT64::check, "C:/GAMES.ZIP/GAME"},
                {"game.gz", nullptr, ""}};
    }

    std::string whatFor(const Source& s) const { return *s.what ? s.what : _dir / s.file; }

    const std::string _game = noise(200000);
    TempDir _dir;
    EnvOverride _tmp{"TMPDIR", (_dir / "tmp").c_str()};
};

TEST_F(UnpackTest, TheLimitStopsEveryKindBeforeOrWhileWriting) {
    for (const Source& s : sources()) {
        SCOPED_TRACE(s.file);
        std::string path = _dir / s.file;
        {
            LimitOverride limit(64 * 1024);
            Notices notices;
            std::string got = loadFirst(path, s.check);
            // T64 entries are at most 64 KiB and never unpacked: the limit is not theirs.
            if (s.check == FileSystemT64::check) {
                EXPECT_EQ(got.size(), 40002u);
                EXPECT_EQ(notices.text(), "");
                continue;
            }
            EXPECT_EQ(got, "<refused>");
            EXPECT_NE(notices.text().find("more than the unpack limit of 64 KiB (--unpack-limit): cannot unpack " +
                                          whatFor(s)),
                      std::string::npos)
                << notices.text();
        }
        EXPECT_EQ(countFiles(_dir / "tmp", "iecdrive"), 0) << "temporary files left behind";
        if (s.check == FileSystemT64::check) continue;
        LimitOverride roomy(200000);  // exactly the member: still allowed
        EXPECT_TRUE(loadFirst(path, s.check) == _game);
    }
}

TEST_F(UnpackTest, SizesThatLieAreCaughtWhileWriting) {
    // The gzip trailer and the ZIP headers claim 1,000 bytes for the 200,000.
    std::string gz = readFile(_dir / "game.gz");
    gz.replace(gz.size() - 4, 4, std::string("\xE8\x03\0\0", 4));
    writeFile(_dir / "lying.gz", gz);
    std::string zip = readFile(_dir / "game.zip");
    const std::string real("\x40\x0D\x03\0", 4);  // 200,000, little-endian
    for (size_t at = zip.find(real); at != std::string::npos; at = zip.find(real, at + 4))
        zip.replace(at, 4, std::string("\xE8\x03\0\0", 4));
    writeFile(_dir / "lying.zip", zip);
    LimitOverride limit(64 * 1024);
    EXPECT_EQ(loadFirst(_dir / "lying.gz", nullptr), "<refused>");
    EXPECT_EQ(loadFirst(_dir / "lying.zip", FileSystemZIP::check), "<refused>");
    EXPECT_EQ(countFiles(_dir / "tmp", "iecdrive"), 0);
}

TEST_F(UnpackTest, ToolsAreStoppedAtTheFileLimit) {
    // Even when this process ignores the signal, as it does once it has written a file.
    signal(SIGXFSZ, SIG_IGN);
    std::string out = _dir / "tmp/out";
    EXPECT_EQ(util_system({"head", "-c", "100000", "/dev/zero"}, out.c_str(), true, 4096), 128 + SIGXFSZ);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_LE(st.st_size, 4096);
    EXPECT_EQ(util_system({"head", "-c", "4096", "/dev/zero"}, out.c_str(), true, 4096), 0);
    std::remove(out.c_str());
}

// Each way the temporary directory can refuse, for each kind that unpacks: the C64 gets
// nothing, the user is told the cause and the name, nothing is left behind.
TEST_F(UnpackTest, TemporaryDirectoryFaultsAreNamed) {
    struct Fault {
        const char* name;
        std::function<bool(const std::string& dir)> make;  // false: cannot be made here
        const char* cause;
    };
    const Fault faults[] = {
        {"missing", [](const std::string& dir) { return rmdir(dir.c_str()) == 0; }, "does not exist"},
        {"full", [](const std::string& dir) { return smallTmpfs(dir, false); }, "is full"},
        {"read-only", [](const std::string& dir) { return smallTmpfs(dir, true); }, "is read-only"},
    };
    bool skipped = false;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        std::string dir = _dir / (std::string("tmp-") + f.name);
        makeDir(dir);
        if (!f.make(dir)) {
            if (!privateMountsRefused().empty()) {
                skipped = true;
                continue;
            }
            ADD_FAILURE() << "cannot make a " << f.name << " temporary directory";
            continue;
        }
        EnvOverride tmp("TMPDIR", dir.c_str());
        for (const Source& s : sources()) {
            SCOPED_TRACE(s.file);
            Notices notices;
            EXPECT_EQ(loadFirst(_dir / s.file, s.check), "<refused>");
            std::string want = "TMPDIR " + dir + " " + f.cause + ": cannot unpack " + whatFor(s);
            EXPECT_NE(notices.text().find(want), std::string::npos) << notices.text();
            if (std::string(f.name) != "missing") {
                EXPECT_EQ(countFiles(dir, "iecdrive"), 0);
            }
        }
        if (std::string(f.name) != "missing") umount(dir.c_str());
    }
    if (skipped)
        GTEST_SKIP() << "the full and read-only temporary directories need a tmpfs of this test's own, which "
                        "cannot be made here: "
                     << privateMountsRefused();
}

}  // namespace

TEST(UnpackLimit, SizesAsTheCommandLineGivesThem) {
    const std::pair<const char*, int64_t> cases[] = {
        {"1", 1},          {"4096", 4096}, {"100K", 102400}, {"3M", 3 << 20}, {"1G", int64_t{1} << 30},
        {"0", -1},         {"", -1},       {"K", -1},        {"12X", -1},     {"1KB", -1},
        {"-5", -1},        {"99999999999G", -1},
    };
    for (const auto& [text, want] : cases) {
        int64_t got = -1;
        bool ok = util_parseSize(text, got);
        EXPECT_EQ(ok, want > 0) << text;
        if (ok) {
            EXPECT_EQ(got, want) << text;
        }
    }
}
