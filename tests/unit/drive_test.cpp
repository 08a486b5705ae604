#include "fs/drive.h"

#include <gtest/gtest.h>

#include <memory>

#include "fs/fs_fact.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// A drive over the drive list A:, C:, D:, with C: holding a small tree.
class DriveTest : public ::testing::Test {
protected:
    DriveTest() {
        makeDir(_c / "games/deep");
        makeDir(_other.path());
        writeFile(_c / "readme.txt", std::string("plain text, no image"));
        writeFile(_c / "games/alpha.prg", std::string("\x01\x08" "alpha"));
        writeFile(_c / "games/beta.prg", std::string("\x01\x08" "beta"));
        writeFile(_c / "games/deep/inner.prg", std::string("inner"));
        host.map('A', _other.path());
        host.map('C', _c.path());
        host.map('D', _other.path());
        factory = std::make_unique<FileSystemFactory>(host, console.file());
        drive = std::make_unique<Drive>(factory.get(), 8);
    }

    std::string c(const std::string& name) const { return _c / name; }
    int indexOf(const char* name) {
        DirList* list = drive->getDirList();
        for (DirEntry* e = list->first(); e; e = list->next(e))
            if (std::string(e->getName()) == name) return e->getIndex();
        return -1;
    }

    LogCapture log;
    MemoryConsole console;
    DosHost host;
    std::unique_ptr<FileSystemFactory> factory;
    std::unique_ptr<Drive> drive;

private:
    TempDir _c;
    TempDir _other;
};

TEST_F(DriveTest, StartsAtTheDriveList) {
    EXPECT_EQ(console.text(), "checking devices... A C D ok, found 3 devices.\n");
    EXPECT_EQ(drive->getDevice(), 8);
    EXPECT_EQ(drive->depth(), 1);
    EXPECT_EQ(drive->getPath(), "");
    EXPECT_STREQ(drive->getTitle(), "DEV");
    EXPECT_EQ(drive->getDirList()->getCount(), 3);
}

// A fresh snapshot of a directory below the drive list: what was added since shows, the
// drive stays where it was, and an entry that went away leaves the old snapshot.
TEST_F(DriveTest, RereadTakesAFreshSnapshot) {
    ASSERT_GE(drive->chdir("C:"), 0);
    ASSERT_GE(drive->chdir("GAMES"), 0);
    const int before = drive->getDirList()->getCount();
    writeFile(c("games/gamma.prg"), std::string("\x01\x08"));
    EXPECT_EQ(drive->reread(), DriveStatus::kOk);
    EXPECT_EQ(drive->getDirList()->getCount(), before + 1);
    EXPECT_GE(indexOf("GAMMA.PRG"), 0);
    EXPECT_EQ(drive->getPath(), "C:/GAMES/");
    EXPECT_EQ(drive->depth(), 3);
}

TEST_F(DriveTest, ChangeDirectoryResults) {
    struct Step {
        const char* name;
        int result;
        const char* path;
    };
    const Step steps[] = {
        {"..", 0, ""},  // the drive list is never left
        {".", 0, ""},          {"", -1, ""},          {"c:", -1, ""},  // names are compared exactly
        {"C*", -1, ""},        {"*", -1, ""},         {"C:", 0, "C:/"},
        {"games", -1, "C:/"},  {"G*", -1, "C:/"},     {".", 0, "C:/"},
        {"GAMES", 0, "C:/GAMES/"},
        {"..", -2, "C:/"},  // -2: the index of GAMES
        {"..", 1, ""},      // C: is the second drive
    };
    int games = -1;
    for (const Step& s : steps) {
        if (std::string(s.name) == "GAMES") games = indexOf("GAMES");
        int expected = s.result == -2 ? games : s.result;
        EXPECT_EQ(drive->chdir(s.name), expected) << s.name << " towards " << s.path;
        EXPECT_EQ(drive->getPath(), s.path) << s.name;
    }
    EXPECT_EQ(drive->chdir(nullptr), -1);
    EXPECT_EQ(drive->depth(), 1);
}

TEST_F(DriveTest, LeavingGivesBackTheInnerThenTheOuterIndex) {
    for (int i = 0; i < 5; ++i) makeDir(c("games/sub" + std::to_string(i)));
    ASSERT_EQ(drive->chdir("C:"), 0);
    int outer = indexOf("GAMES");
    ASSERT_EQ(drive->chdir("GAMES"), 0);
    // An inner directory whose index differs from the outer one's, so that the order shows.
    std::string inner;
    for (int i = 0; i < 5 && inner.empty(); ++i)
        if (indexOf(("SUB" + std::to_string(i)).c_str()) != outer) inner = "SUB" + std::to_string(i);
    int innerIndex = indexOf(inner.c_str());
    ASSERT_EQ(drive->chdir(inner.c_str()), 0);
    EXPECT_EQ(drive->getPath(), "C:/GAMES/" + inner + "/");
    EXPECT_EQ(drive->depth(), 4);
    EXPECT_EQ(drive->chdir(".."), innerIndex);
    EXPECT_EQ(drive->chdir(".."), outer);
    EXPECT_EQ(drive->getPath(), "C:/");
}

TEST_F(DriveTest, EnteringADriveListsItsRoot) {
    ASSERT_EQ(drive->chdir("C:"), 0);
    EXPECT_STREQ(drive->getTitle(), "DOS Directory");
    EXPECT_STREQ(drive->getDirList()->getHeader(), "C:");
    EXPECT_EQ(indexOf("."), -1);
    EXPECT_EQ(indexOf(".."), -1);
    EXPECT_GE(indexOf("README.TXT"), 0);
    EXPECT_GE(indexOf("GAMES"), 0);
    EXPECT_EQ(drive->chdir(".."), 1);
    EXPECT_STREQ(drive->getTitle(), "DEV");
}

TEST_F(DriveTest, OpensTheFirstMatchingEntry) {
    ASSERT_EQ(drive->chdir("C:"), 0);
    ASSERT_EQ(drive->chdir("GAMES"), 0);
    const char* first = drive->getDirList()->first()->getName();
    struct Case {
        const char* pattern;
        const char* opened;  // null: nothing matches
    };
    const Case cases[] = {
        {"*", first},       {"ALPHA.PRG", "ALPHA.PRG"}, {"B*", "BETA.PRG"}, {"ALPHA", nullptr},
        {"alpha.prg", nullptr}, {"X*", nullptr},        {"DEEP", "DEEP"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<File> f = drive->open(c.pattern);
        if (!c.opened) {
            EXPECT_EQ(f, nullptr) << c.pattern;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.pattern;
        EXPECT_EQ(std::string(f->getPath()), std::string("C:\\GAMES\\") + c.opened);
    }
    std::unique_ptr<File> alpha = drive->open("A*");
    ASSERT_TRUE(alpha->isOpen());
    char buf[16] = {};
    alpha->read(buf, sizeof buf - 1);
    EXPECT_STREQ(buf + 2, "alpha");  // the lower-case host file, through its upper-case name
    std::unique_ptr<File> deep = drive->open("DEEP");
    EXPECT_TRUE(deep->isDirectory());
    EXPECT_FALSE(deep->isOpen());
}

TEST_F(DriveTest, PlainFileIsRefusedByEveryClass) {
    ASSERT_EQ(drive->chdir("C:"), 0);
    log.clear();
    EXPECT_EQ(drive->chdir("README.TXT"), -1);
    EXPECT_EQ(drive->depth(), 2);
    EXPECT_EQ(drive->getPath(), "C:/");
    EXPECT_EQ(log.text(),
              "*** File open:  C:\\README.TXT\n"
              "FileSystemDOS::check(): failed!\n"
              "FileSystemT64::check(): failed!\n"
              "FileSystemLNX::check(): failed!\n"
              "FileSystemARJ::check(): failed!\n"
              "FileSystemLHA::check(): failed!\n"
              "FileSystemTAR::check(): failed!\n"
              "FileSystemZIP::check(): failed!\n"
              "FileSystemZIPC::check(): failed!\n"
              "FileSystemD64::check(): failed!\n"
              "FileSystemD71::check(): failed!\n"
              "FileSystemD81::check(): failed!\n"
              "README.TXT is not a disk image or archive this drive reads\n"
              "*** File close: C:\\README.TXT\n");
    // What the user's log shows: the refusal once, in words.
    LogCapture plain(false);
    EXPECT_EQ(drive->chdir("README.TXT"), -1);
    EXPECT_EQ(plain.text(),
              "*** File open:  C:\\README.TXT\n"
              "README.TXT is not a disk image or archive this drive reads\n"
              "*** File close: C:\\README.TXT\n");
}

TEST_F(DriveTest, DirectoryIsAcceptedByTheFirstClass) {
    ASSERT_EQ(drive->chdir("C:"), 0);
    int games = indexOf("GAMES");
    log.clear();
    EXPECT_EQ(drive->chdir("GAMES"), 0);
    EXPECT_EQ(log.text(), "*** File open:  C:\\GAMES\nFileSystemDOS::check(): ok... C:\\GAMES\n");
    log.clear();
    EXPECT_EQ(drive->chdir(".."), games);
    EXPECT_EQ(log.text(), "*** File close: C:\\GAMES\n");
}

TEST_F(DriveTest, PathGrowsBeyondItsFirstBuffer) {
    std::string dir = c("");
    std::string expected = "C:/";
    std::string name(200, 'n');
    for (int level = 0; level < 8; ++level) {
        dir += "/" + name;
        makeDir(dir);
        expected += std::string(200, 'N') + "/";
    }
    ASSERT_EQ(drive->chdir("C:"), 0);
    for (int level = 0; level < 8; ++level) ASSERT_EQ(drive->chdir(std::string(200, 'N').c_str()), 0) << level;
    EXPECT_EQ(drive->getPath(), expected);
    EXPECT_GT(expected.size(), 1024u);
    writeFile(dir + "/last.prg", std::string("deep"));
    ASSERT_EQ(drive->chdir(".."), 0);
    ASSERT_EQ(drive->chdir(std::string(200, 'N').c_str()), 0);  // a new snapshot sees the file
    std::unique_ptr<File> f = drive->open("LAST.PRG");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isOpen());
}

using DriveDeathTest = DriveTest;

TEST_F(DriveDeathTest, FactoryNeedsAllThreeOrNone) {
    std::unique_ptr<FileSystem> fs(factory->create(nullptr, nullptr, nullptr));
    DirList* list = drive->getDirList();
    const std::string prefix = "assertion failed \\(file: fs/fs_fact, line: [0-9]+\\)\n";
    EXPECT_STREQ(fs->getTitle(), "DEV");
    EXPECT_DEATH(factory->create(nullptr, fs.get(), list->first()), prefix + "dev != NULL\n\n");
    EXPECT_DEATH(factory->create(drive.get(), nullptr, list->first()), prefix + "fs != NULL\n\n");
    EXPECT_DEATH(factory->create(drive.get(), fs.get(), nullptr), prefix + "e != NULL\n\n");
    EXPECT_DEATH(factory->create(nullptr, nullptr, list->first()), prefix + "dev != NULL\n\n");  // in that order
}

TEST(DriveStatus, LinesAsA1541SendsThem) {
    DriveStatus status;
    EXPECT_EQ(status.code(), DriveStatus::kDosVersion);
    EXPECT_EQ(status.line(), std::string("73,IECDRIVE V") + IECDRIVE_VERSION + ",00,00\r");
    struct Case {
        DriveStatus::Code code;
        uint8_t track, sector;
        const char* line;
    } cases[] = {
        {DriveStatus::kOk, 0, 0, "00, OK,00,00\r"},
        {DriveStatus::kFilesScratched, 3, 0, "01, FILES SCRATCHED,03,00\r"},
        {DriveStatus::kWriteProtectOn, 0, 0, "26,WRITE PROTECT ON,00,00\r"},
        {DriveStatus::kUnknownCommand, 0, 0, "31,SYNTAX ERROR,00,00\r"},
        {DriveStatus::kNoName, 0, 0, "34,SYNTAX ERROR,00,00\r"},
        {DriveStatus::kFileNotFound, 0, 0, "62,FILE NOT FOUND,00,00\r"},
        {DriveStatus::kFileTypeMismatch, 0, 0, "64,FILE TYPE MISMATCH,00,00\r"},
        {DriveStatus::kNoChannel, 0, 0, "70,NO CHANNEL,00,00\r"},
        {DriveStatus::kDiskFull, 18, 1, "72,DISK FULL,18,01\r"},
        {DriveStatus::kDriveNotReady, 0, 0, "74,DRIVE NOT READY,00,00\r"},
    };
    for (const Case& c : cases) {
        status.set(c.code, c.track, c.sector);
        EXPECT_EQ(status.line(), c.line);
    }
    status.read();
    EXPECT_EQ(status.line(), "00, OK,00,00\r");
    status.reset();
    EXPECT_EQ(status.code(), DriveStatus::kDosVersion);
}

}  // namespace
