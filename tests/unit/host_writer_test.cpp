#include "fs/host_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/host_dir.h"
#include "fs_support.h"
#include "image_support.h"
#include "test_support.h"

namespace {

using Mode = HostFileWriter::Mode;
using Names = std::vector<std::string>;


class HostWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<HostDir> dir(const std::string& sub = "") {
        std::unique_ptr<HostDir> d = HostDir::open(root.path(), sub.empty() ? root.path() : root / sub);
        EXPECT_NE(d, nullptr) << sub;
        return d;
    }
    std::unique_ptr<HostFileWriter> writer(const std::string& name, Mode mode) {
        return std::make_unique<HostFileWriter>(dir(), name, mode);
    }

    TempDir root;
    TempDir outside;
};

TEST_F(HostWriterTest, TheFileAppearsWholeOnlyAtTheCommit) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{200001}}) {
        std::string name = "F" + std::to_string(size);
        std::string data = testBytes(size, 1);
        auto w = writer(name, Mode::kCreate);
        ASSERT_EQ(w->error(), 0);
        // Written in uneven pieces, across the buffer's edge.
        for (size_t pos = 0; pos < size; pos += 4093) ASSERT_TRUE(w->write(data.data() + pos, std::min<size_t>(4093, size - pos)));
        struct stat st;
        EXPECT_NE(stat((root / name).c_str(), &st), 0) << "visible before the commit";
        EXPECT_EQ(w->commit(), 0);
        EXPECT_EQ(readFile(root / name), data) << size;
        EXPECT_EQ(w->hostPath(), root.path() + "/" + name);
    }
    EXPECT_EQ(dirNames(root.path()), (Names{"F0", "F1", "F200001", "F65536"})) << "a temporary file is left";
}

TEST_F(HostWriterTest, AWriterDroppedWithoutCommitLeavesNothing) {
    writeFile(root / "OLD", "old bytes");
    {
        auto w = writer("NEW", Mode::kCreate);
        auto r = writer("OLD", Mode::kReplace);
        ASSERT_TRUE(w->write("abc", 3));
        ASSERT_TRUE(r->write("new", 3));
        EXPECT_EQ(dirNames(root.path()).size(), 3u) << "one hidden temporary file each, beside OLD";
    }
    EXPECT_EQ(dirNames(root.path()), Names{"OLD"});
    EXPECT_EQ(readFile(root / "OLD"), "old bytes");
}

TEST_F(HostWriterTest, EachModeTakesOnlyWhatItMay) {
    writeFile(root / "FILE", "12345");
    makeDir(root / "SUB");
    makeSymlink(outside / "TARGET", root / "LINK");
    writeFile(outside / "TARGET", "outside");
    struct Case {
        const char* name;
        Mode mode;
        int error;
    };
    const Case cases[] = {
        {"FILE", Mode::kCreate, EEXIST},  {"SUB", Mode::kCreate, EEXIST},   {"LINK", Mode::kCreate, EEXIST},
        {"SUB", Mode::kReplace, EEXIST},  {"LINK", Mode::kReplace, EEXIST}, {"NONE", Mode::kAppend, ENOENT},
        {"LINK", Mode::kAppend, EEXIST},  {"SUB", Mode::kAppend, EEXIST},   {"NONE", Mode::kReplace, 0},
    };
    for (const Case& c : cases) {
        auto w = writer(c.name, c.mode);
        EXPECT_EQ(w->error(), c.error) << c.name << " mode " << static_cast<int>(c.mode);
        EXPECT_EQ(w->write("x", 1), c.error == 0);
        EXPECT_EQ(w->commit(), c.error) << c.name;
    }
    EXPECT_EQ(readFile(root / "FILE"), "12345");
    EXPECT_EQ(readFile(outside / "TARGET"), "outside");
    EXPECT_EQ(readFile(root / "NONE"), "x");
    EXPECT_EQ(dirNames(root.path()), (Names{"FILE", "LINK", "NONE", "SUB"}));
}

TEST_F(HostWriterTest, ReplaceAndAppendLeaveTheOldFileUntilTheCommit) {
    writeFile(root / "SEQ", "first ");
    chmod((root / "SEQ").c_str(), 0640);
    auto a = writer("SEQ", Mode::kAppend);
    ASSERT_TRUE(a->write("second", 6));
    EXPECT_EQ(readFile(root / "SEQ"), "first ");
    EXPECT_EQ(a->size(), 12u);
    ASSERT_EQ(a->commit(), 0);
    EXPECT_EQ(readFile(root / "SEQ"), "first second");

    auto r = writer("SEQ", Mode::kReplace);
    ASSERT_TRUE(r->write("third", 5));
    EXPECT_EQ(readFile(root / "SEQ"), "first second");
    ASSERT_EQ(r->commit(), 0);
    EXPECT_EQ(readFile(root / "SEQ"), "third");
    struct stat st;
    ASSERT_EQ(stat((root / "SEQ").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dirNames(root.path()), Names{"SEQ"});
}

// A drive serving as root must not turn another user's set-user-ID program into a root-owned
// one holding the C64's bytes: a replaced file keeps its permission bits, never set-user-ID,
// set-group-ID or sticky; a new file gets the umask's permissions.
TEST_F(HostWriterTest, NoFileComesOutSetUserIdOrSticky) {
    for (Mode mode : {Mode::kReplace, Mode::kAppend}) {
        SCOPED_TRACE(mode == Mode::kReplace ? "replace" : "append");
        std::string path = root / "PROG";
        writeFile(path, "old");
        chmod(path.c_str(), 07755);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);  // another user's program
            chmod(path.c_str(), 07755);                        // chown cleared the bits
        }
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if ((st.st_mode & 07000) != 07000) GTEST_SKIP() << "this user cannot make a set-user-ID, set-group-ID, sticky file";
        auto w = writer("PROG", mode);
        ASSERT_TRUE(w->write("new", 3));
        ASSERT_EQ(w->commit(), 0);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(readFile(path), mode == Mode::kReplace ? "new" : "oldnew");
    }
    mode_t before = umask(027);
    auto w = writer("NEW", Mode::kCreate);
    umask(before);
    ASSERT_EQ(w->commit(), 0);
    struct stat st;
    ASSERT_EQ(stat((root / "NEW").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(HostWriterTest, AFullDiskFailsTheFileAndKeepsTheOldOne) {
    writeFile(root / "GAME", "the old game");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int writeError = 0, commitError = 0;
    {
        auto w = writer("GAME", Mode::kReplace);
        std::string data = testBytes(100000, 2);
        for (size_t pos = 0; pos < data.size() && w->write(data.data() + pos, 1000); pos += 1000) {
        }
        writeError = w->error();
        commitError = w->commit();
        // The temporary file is gone at once, not only when the writer is.
        EXPECT_EQ(dirNames(root.path()), Names{"GAME"});
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(writeError, EFBIG);
    EXPECT_EQ(commitError, EFBIG);
    EXPECT_EQ(readFile(root / "GAME"), "the old game");
}

TEST_F(HostWriterTest, ADirectoryOutsideTheRootCannotBeOpened) {
    makeDir(root / "IN/DEEP");
    makeDir(outside / "ELSEWHERE");
    makeSymlink(outside / "ELSEWHERE", root / "OUT");
    makeSymlink(root / "IN/DEEP", root / "SHORTCUT");
    EXPECT_EQ(HostDir::open(root.path(), root / "OUT"), nullptr);
    EXPECT_EQ(HostDir::open(root.path(), root / "IN/../.."), nullptr);
    EXPECT_EQ(HostDir::open(root / "IN", root.path()), nullptr);
    // A link that stays inside the root is taken where it leads.
    auto shortcut = dir("SHORTCUT");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->path(), root.path() + "/IN/DEEP/");
    EXPECT_EQ(shortcut->makeDir("NEW"), 0);
    EXPECT_EQ(dirNames(root / "IN/DEEP"), Names{"NEW"});
    EXPECT_EQ(dirNames(outside / "ELSEWHERE"), Names{});
}

TEST_F(HostWriterTest, DirectoryOperationsTouchOnlyWhatTheyName) {
    writeFile(root / "A", "a");
    writeFile(root / "B", "b");
    makeDir(root / "FULL");
    writeFile(root / "FULL/X", "x");
    makeDir(root / "EMPTY");
    writeFile(outside / "TARGET", "outside");
    makeSymlink(outside / "TARGET", root / "LINK");
    auto d = dir();
    EXPECT_EQ(d->rename("A", "B"), EEXIST);
    EXPECT_EQ(d->rename("NONE", "C"), ENOENT);
    EXPECT_EQ(d->rename("A", "C"), 0);
    EXPECT_EQ(d->removeFile("FULL"), EPERM);
    EXPECT_EQ(d->removeFile("LINK"), EPERM);
    EXPECT_EQ(d->removeFile("NONE"), ENOENT);
    EXPECT_EQ(d->removeFile("B"), 0);
    EXPECT_EQ(d->removeDir("FULL"), ENOTEMPTY);
    EXPECT_EQ(d->removeDir("C"), ENOTDIR);
    EXPECT_EQ(d->removeDir("EMPTY"), 0);
    EXPECT_EQ(d->makeDir("C"), EEXIST);
    EXPECT_EQ(d->makeDir("NEWDIR"), 0);
    EXPECT_EQ(dirNames(root.path()), (Names{"C", "FULL", "LINK", "NEWDIR"}));
    EXPECT_EQ(readFile(root / "C"), "a");
    EXPECT_EQ(readFile(outside / "TARGET"), "outside");
}

TEST_F(HostWriterTest, OnlyTemporaryFilesOfDrivesThatAreGoneAreRemoved) {
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    std::string dead = ".iecdrive-" + std::to_string(child) + "-1.tmp";
    std::string alive = ".iecdrive-" + std::to_string(getppid()) + "-2.tmp";
    std::string mine = HostDir::tempName("3");
    for (const std::string& name : {dead, alive, mine, std::string(".iecdrive-x-4.tmp"), std::string(".hidden")})
        writeFile(root / name, "x");
    EXPECT_EQ(dir()->removeStaleTemps(), 1);
    Names kept{".hidden", alive, ".iecdrive-x-4.tmp", mine};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dirNames(root.path()), kept);
}

}  // namespace
