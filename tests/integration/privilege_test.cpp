// Started as root, the drive serves the C64 with the rights of a user: the one who ran sudo,
// or the one --user names.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

TEST(Privileges, UnderSudoFilesAreReadAsTheInvokingUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    makeDir(dir / "c");
    makeDir(dir / "tmp");
    writeFile(dir / "c/SECRET", "root only");
    writeFile(dir / "c/OPEN", "for everyone");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "c").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "tmp").c_str(), 01777), 0);
    ASSERT_EQ(chmod((dir / "c/SECRET").c_str(), 0600), 0);
    ASSERT_EQ(chmod((dir / "c/OPEN").c_str(), 0644), 0);
    std::string sudo = "SUDO_UID=" + std::to_string(nobody->pw_uid) + " SUDO_GID=" + std::to_string(nobody->pw_gid) +
                       " TMPDIR=" + quote(dir / "tmp") + " ";
    auto load = [&](const std::string& name) {
        return run(sudo + quote(binDir() + "/iecdrive-c64") + " -v --drive " + quote("C=" + dir / "c") +
                   " --cd C: load " + name + " -o " + quote(dir / "tmp/out") + " >/dev/null 2>" + quote(dir / "err"));
    };
    const std::pair<const char*, int> cases[] = {{"SECRET", 4}, {"OPEN", 0}};  // 4: ?FILE NOT FOUND
    for (const auto& [name, status] : cases) {
        SCOPED_TRACE(name);
        std::remove((dir / "tmp/out").c_str());
        EXPECT_EQ(load(name), status);
        EXPECT_NE(readFile(dir / "err").find("serving as user " + std::string(nobody->pw_name) + " (uid " +
                                              std::to_string(nobody->pw_uid) + ")"),
                  std::string::npos)
            << readFile(dir / "err");
    }
    EXPECT_EQ(readFile(dir / "tmp/out"), "for everyone");
}

// A directory root may read but the user served may not is refused by name, not left out of
// the drive list; the user served is named once.
TEST(Privileges, ADriveTheUserServedCannotReadIsRefusedWithStatus2) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    makeDir(dir / "private");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "private").c_str(), 0700), 0);
    const std::string drive = quote(binDir() + "/iecdrive") + " --simulate --user nobody --drive ";
    const std::string output = " >" + quote(dir / "out") + " 2>" + quote(dir / "err") + " </dev/null";
    EXPECT_EQ(run(drive + quote("C=" + dir / "private") + output), 2);
    EXPECT_EQ(readFile(dir / "out"), "");
    EXPECT_EQ(readFile(dir / "err"), "serving as user nobody (uid " + std::to_string(getpwnam("nobody")->pw_uid) +
                                         ")\niecdrive: drive C: " + dir / "private" +
                                         " cannot be read by user nobody (Permission denied)\n");
    // One the user can read is served, and the user is named once.
    ASSERT_EQ(chmod((dir / "private").c_str(), 0755), 0);
    EXPECT_EQ(run("timeout --preserve-status -s TERM 2 " + drive + quote("C=" + dir / "private") + output), 0);
    const std::string all = readFile(dir / "out") + readFile(dir / "err");
    EXPECT_NE(all.find("checking devices... C Z ok"), std::string::npos) << all;
    const size_t first = all.find("serving as user nobody");
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find("serving as user nobody", first + 1), std::string::npos) << all;
}

TEST(Privileges, AnUnknownUserStopsTheDrive) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    EXPECT_EQ(run(quote(binDir() + "/iecdrive") + " --simulate --survey --user no-such-user-here >" +
                  quote(dir / "out") + " 2>&1 </dev/null"),
              1);
    EXPECT_NE(readFile(dir / "out").find("iecdrive: no such user: no-such-user-here\n"), std::string::npos)
        << readFile(dir / "out");
}

// What the C64 saves belongs to the user the drive serves as: never root, whose files the
// C64 could then make set-user-ID.
TEST(Privileges, ADriveOpenForWritingNeverServesAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    makeDir(dir / "c");
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "c").c_str(), 0777), 0);
    const std::string drive = quote(binDir() + "/iecdrive") + " --simulate --drive " + quote("C=" + dir / "c") + " ";
    const std::string refusal =
        "iecdrive: will not serve as root with a drive open for writing (--write C): what the C64 saves would belong to "
        "root. Start it with sudo (it then serves as you) or with --user NAME.\n";
    const struct {
        std::string env, args;
        bool refused;
        int status;
    } cases[] = {
        {"", "--write C", true, 2},
        {"", "--write C --user root", true, 2},
        {"SUDO_UID=0", "--write C", true, 2},  // root ran sudo
        {"", "", false, 0},                    // reads only
        {"", "--write E", false, 2},           // no drive E: a usage error of its own
        {"", "--write C --user nobody", false, 0},
        {"SUDO_UID=" + std::to_string(nobody->pw_uid), "--write C", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env + " " + c.args);
        // A drive that starts runs until the signal, and then ends with 0. (The signal goes to
        // the drive alone: a second one to its process group could come after its handling.)
        int status = run("env -u SUDO_UID -u SUDO_GID -u XDG_RUNTIME_DIR " + c.env + " timeout --foreground --preserve-status -s TERM 2 " +
                         drive + c.args + " >" + quote(dir / "out") + " 2>&1 </dev/null");
        EXPECT_EQ(status, c.status) << readFile(dir / "out");
        EXPECT_EQ(readFile(dir / "out").find(refusal) != std::string::npos, c.refused) << readFile(dir / "out");
    }
}

}  // namespace
