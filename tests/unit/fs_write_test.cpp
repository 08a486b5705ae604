#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "fs/d64.h"
#include "fs/disk_layout.h"
#include "fs/dos.h"
#include "misc/log.h"
#include "fs_support.h"
#include "image_support.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

using Names = std::vector<std::string>;

class FsWriteTest : public ::testing::Test {
protected:
    FsWriteTest() {
        host.map('C', root.path());
        host.map('D', other.path());
        host.setWritable('C');
    }

    // The filesystem of DOS directory path ("C:/", "C:/SUB/"), built as entering it builds it.
    std::unique_ptr<FileSystem> dos(const char* path = "C:") {
        auto f = std::make_unique<File>(&host, path, nullptr, File::kRead);
        return FileSystemDOS::check(f);
    }
    std::unique_ptr<FileSystem> d64(const char* dir, const char* name) {
        auto f = std::make_unique<File>(&host, dir, name, File::kRead);
        return FileSystemD64::check(f);
    }

    // Saves bytes as name; gives the status of the open or, when it opened, of the close.
    DriveStatus::Code save(FileSystem& fs, const std::string& name, const std::string& bytes,
                           WriteMode mode = WriteMode::kCreate, char type = 'P') {
        DriveStatus::Code status;
        std::unique_ptr<FileWriter> w = fs.createFile(name, type, mode, status);
        if (!w) return status;
        EXPECT_EQ(status, DriveStatus::kOk);
        if (!bytes.empty()) w->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return w->close();
    }

    LogCapture log;
    TempDir root;
    TempDir other;
    TempDir outside;
    DosHost host;
};

TEST_F(FsWriteTest, NamesBecomeHostNamesThatListAsTheC64TypedThem) {
    struct Case {
        const char* c64;
        const char* host;  // "" for refused with 33
    };
    const Case cases[] = {
        {"HELLO", "hello"},      {"GAME.PRG", "game.prg"}, {"A B-1+2", "a b-1+2"}, {"\x5f" "ARROW", "_arrow"},
        {"SIXTEEN-CHARS-AB", "sixteen-chars-ab"},          {"../X", ""},           {"/ETC/X", ""},
        {".", ""},               {"..", ""},               {".HIDDEN", ""},        {"A*", ""},
        {"A?B", ""},             {"SEVENTEEN-CHARS-X", ""}, {"", ""},              {"\xc8" "ELLO", ""},
        {"\x5c" "POUND", ""},    {"A\xa0" "B", ""},
    };
    auto fs = dos();
    ASSERT_TRUE(fs);
    for (const Case& c : cases) {
        DriveStatus::Code status = save(*fs, c.c64, "data");
        if (*c.host) {
            EXPECT_EQ(status, DriveStatus::kOk) << c.c64;
            EXPECT_EQ(readFile(root / c.host), "data") << c.c64;
        } else {
            EXPECT_EQ(status, DriveStatus::kBadName) << c.c64;
        }
    }
    std::string nul("A\0B", 3);
    EXPECT_EQ(save(*fs, nul, "data"), DriveStatus::kBadName);
    EXPECT_EQ(dirNames(root.path()), (Names{"_arrow", "a b-1+2", "game.prg", "hello", "sixteen-chars-ab"}));
    EXPECT_EQ(dirNames(outside.path()), Names{});
    EXPECT_NE(log.text().find("FileSystemDOS::"), std::string::npos);
}

TEST_F(FsWriteTest, ANameTheC64IsShownAlreadyIsTaken) {
    writeFile(root / "Hello", "old hello");
    writeFile(root / "averyveryverylongname", "long");
    makeDir(root / "sub");
    // A PC64 file, listed under the name in its header.
    std::string p00 = std::string("C64File\0", 8) + "GAME" + std::string(12, '\0') + std::string(2, '\0') + "\x01\x08" "data";
    writeFile(root / "game.p00", p00);
    auto fs = dos();
    ASSERT_NE(listing(*fs), std::vector<Listed>{});
    EXPECT_EQ(save(*fs, "GAME", "new"), DriveStatus::kFileExists);
    EXPECT_EQ(save(*fs, "GAME", "new", WriteMode::kReplace), DriveStatus::kFileExists);
    EXPECT_EQ(fs->rename("GAME", "OTHER"), DriveStatus::kFileTypeMismatch);
    EXPECT_EQ(readFile(root / "game.p00"), p00);
    EXPECT_EQ(save(*fs, "HELLO", "new"), DriveStatus::kFileExists);
    EXPECT_EQ(save(*fs, "AVERYVERYVERYLON", "new"), DriveStatus::kFileExists);
    EXPECT_EQ(save(*fs, "SUB", "new", WriteMode::kReplace), DriveStatus::kFileExists);
    EXPECT_EQ(readFile(root / "Hello"), "old hello");
    // @ replaces the file the C64 saw, under its own host name.
    EXPECT_EQ(save(*fs, "HELLO", "new hello", WriteMode::kReplace), DriveStatus::kOk);
    EXPECT_EQ(readFile(root / "Hello"), "new hello");
    EXPECT_EQ(save(*fs, "AVERYVERYVERYLON", "new long", WriteMode::kReplace), DriveStatus::kOk);
    EXPECT_EQ(readFile(root / "averyveryverylongname"), "new long");
    EXPECT_EQ(save(*fs, "FRESH", "fresh", WriteMode::kReplace), DriveStatus::kOk);
    EXPECT_EQ(dirNames(root.path()), (Names{"Hello", "averyveryverylongname", "fresh", "game.p00", "sub"}));
    int count = -1;
    EXPECT_EQ(fs->scratch({"GAME"}, count), DriveStatus::kFilesScratched);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dirNames(root.path()), (Names{"Hello", "averyveryverylongname", "fresh", "sub"}));
}

TEST_F(FsWriteTest, AppendNeedsAFileThatIsThere) {
    writeFile(root / "log", "one\r");
    makeDir(root / "dir");
    auto fs = dos();
    EXPECT_EQ(save(*fs, "LOG", "two\r", WriteMode::kAppend, 'S'), DriveStatus::kOk);
    EXPECT_EQ(readFile(root / "log"), "one\rtwo\r");
    EXPECT_EQ(save(*fs, "NONE", "x", WriteMode::kAppend, 'S'), DriveStatus::kFileNotFound);
    EXPECT_EQ(save(*fs, "DIR", "x", WriteMode::kAppend, 'S'), DriveStatus::kFileTypeMismatch);
    EXPECT_EQ(dirNames(root.path()), (Names{"dir", "log"}));
}

// A directory whose files cannot be removed (a file system mounted read-only, or, for a user
// other than root, a directory without write permission) answers S: as every other write:
// 26, WRITE PROTECT ON, and nothing is gone.
TEST_F(FsWriteTest, ScratchWhereNothingCanBeRemovedIsWriteProtected) {
    makeDir(root / "ro");
    for (const char* name : {"old", "other"}) writeFile(root / "ro/" + name, name);
    std::string dir = root / "ro";
    bool mounted = false;
    if (geteuid() == 0) {
        if (!privateMountsRefused().empty()) GTEST_SKIP() << "a read-only mount needs " << privateMountsRefused();
        ASSERT_EQ(mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        mounted = true;
        ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    } else {
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    }
    auto fs = dos("C:/RO");
    ASSERT_TRUE(fs);
    int count = -1;
    EXPECT_EQ(fs->scratch({"OLD"}, count), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fs->scratch({"*"}, count), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(fs->scratch({"NONE"}, count), DriveStatus::kFilesScratched);  // nothing to remove
    EXPECT_EQ(save(*fs, "NEW", "x"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(fs->rename("OLD", "NEW"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(fs->makeDir("SUB"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(dirNames(dir), (Names{"old", "other"}));
    if (mounted) EXPECT_EQ(umount(dir.c_str()), 0);
    else chmod(dir.c_str(), 0755);
}

TEST_F(FsWriteTest, ScratchRenameAndDirectoriesAnswerAsA1541) {
    for (const char* name : {"save1", "save2", "keep", "Second"}) writeFile(root / name, name);
    makeDir(root / "sdir");
    makeDir(root / "full");
    writeFile(root / "full/x", "x");
    writeFile(outside / "target", "outside");
    makeSymlink(outside / "target", root / "slink");
    auto fs = dos();
    int count = -1;
    EXPECT_EQ(fs->scratch({"S*", "KEEPX"}, count), DriveStatus::kFilesScratched);
    EXPECT_EQ(count, 3);  // save1, save2, Second: not the directory, not the link
    EXPECT_EQ(fs->scratch({"NOTHING"}, count), DriveStatus::kFilesScratched);
    EXPECT_EQ(count, 0);

    EXPECT_EQ(fs->rename("KEEP", "KEPT"), DriveStatus::kOk);
    EXPECT_EQ(fs->rename("KEEP", "OTHER"), DriveStatus::kFileNotFound);
    EXPECT_EQ(fs->rename("KEPT", "SDIR"), DriveStatus::kFileExists);
    EXPECT_EQ(fs->rename("KEPT", "../ESCAPE"), DriveStatus::kBadName);
    EXPECT_EQ(fs->rename("SDIR", "NEWDIR"), DriveStatus::kOk);

    EXPECT_EQ(fs->makeDir("MADE"), DriveStatus::kOk);
    EXPECT_EQ(fs->makeDir("MADE"), DriveStatus::kFileExists);
    EXPECT_EQ(fs->makeDir("A/B"), DriveStatus::kBadName);
    EXPECT_EQ(fs->removeDir("FULL"), DriveStatus::kFileExists);
    EXPECT_EQ(fs->removeDir("KEPT"), DriveStatus::kFileTypeMismatch);
    EXPECT_EQ(fs->removeDir("GONE"), DriveStatus::kFileNotFound);
    EXPECT_EQ(fs->removeDir("NEWDIR"), DriveStatus::kOk);

    EXPECT_EQ(dirNames(root.path()), (Names{"full", "kept", "made", "slink"}));
    EXPECT_EQ(readFile(root / "kept"), "keep");
    EXPECT_EQ(readFile(outside / "target"), "outside");
}

TEST_F(FsWriteTest, AReadOnlyDriveRefusesEverythingAndStaysAsItWas) {
    writeFile(other / "game", "game bytes");
    makeDir(other / "sub");
    writeFile(other / "sub/inner", "inner");
    writeFile(root / "image.d64", std::string(174848, '\0'));
    ASSERT_EQ(run("cc1541 -q -n disk -f prog -w " + quote(other / "game") + " " + quote(other / "disk.d64") + " >/dev/null"), 0);
    std::map<std::string, std::string> before = treeSnapshot(other.path());
    for (const char* path : {"D:", "D:/SUB/"}) {
        auto fs = dos(path);
        ASSERT_TRUE(fs) << path;
        EXPECT_FALSE(fs->isWritable());
        for (WriteMode mode : {WriteMode::kCreate, WriteMode::kReplace, WriteMode::kAppend})
            EXPECT_EQ(save(*fs, "GAME", "x", mode), DriveStatus::kWriteProtectOn) << path;
        int count = -1;
        EXPECT_EQ(fs->scratch({"*"}, count), DriveStatus::kWriteProtectOn);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(fs->rename("GAME", "NEW"), DriveStatus::kWriteProtectOn);
        EXPECT_EQ(fs->makeDir("NEW"), DriveStatus::kWriteProtectOn);
        EXPECT_EQ(fs->removeDir("SUB"), DriveStatus::kWriteProtectOn);
    }
    auto image = d64("D:/", "DISK.D64");
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isWritable());
    EXPECT_EQ(save(*image, "NEW", "x"), DriveStatus::kWriteProtectOn);
    int count = -1;
    EXPECT_EQ(image->scratch({"*"}, count), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(image->rename("PROG", "NEW"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(treeSnapshot(other.path()), before);
}

TEST_F(FsWriteTest, NothingIsWrittenThroughALinkOutOfTheRoot) {
    makeDir(outside / "elsewhere");
    makeSymlink(outside / "elsewhere", root / "out");
    writeFile(outside / "passwd", "secret");
    makeSymlink(outside / "passwd", root / "evil");
    std::map<std::string, std::string> before = treeSnapshot(outside.path());

    auto fs = dos();
    EXPECT_EQ(save(*fs, "EVIL", "x", WriteMode::kReplace), DriveStatus::kFileExists);
    EXPECT_EQ(save(*fs, "EVIL", "x", WriteMode::kAppend), DriveStatus::kFileTypeMismatch);
    int count = -1;
    EXPECT_EQ(fs->scratch({"EVIL"}, count), DriveStatus::kFilesScratched);
    EXPECT_EQ(count, 0);
    // The directory a link leads to outside the root takes nothing.
    auto out = dos("C:/OUT/");
    ASSERT_TRUE(out);
    EXPECT_EQ(save(*out, "X", "x"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(out->makeDir("X"), DriveStatus::kWriteProtectOn);
    EXPECT_EQ(treeSnapshot(outside.path()), before);
}

TEST_F(FsWriteTest, APlainD64TakesFilesAndOthersStayReadOnly) {
    std::string data = root / "data";
    writeFile(data, "old");
    ASSERT_EQ(run("cc1541 -q -n disk -f old -w " + quote(data) + " " + quote(root / "disk.d64") + " >/dev/null"), 0);
    ASSERT_EQ(run("gzip -c " + quote(root / "disk.d64") + " >" + quote(root / "packed.d64")), 0);
    ASSERT_EQ(run("cc1541 -q -4 -n disk -f old -w " + quote(data) + " " + quote(root / "forty.d64") + " >/dev/null"), 0);
    std::string packed = readFile(root / "packed.d64");
    std::string forty = readFile(root / "forty.d64");

    auto image = d64("C:/", "DISK.D64");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isWritable());
    EXPECT_EQ(save(*image, "NEW", "new bytes"), DriveStatus::kOk);
    EXPECT_EQ(save(*image, "NOTES", "line\r", WriteMode::kCreate, 'S'), DriveStatus::kOk);
    EXPECT_EQ(save(*image, "NOTES", "more\r", WriteMode::kAppend, 'S'), DriveStatus::kOk);
    EXPECT_EQ(save(*image, "OLD", "x"), DriveStatus::kFileExists);
    EXPECT_EQ(save(*image, "GONE", "x", WriteMode::kAppend), DriveStatus::kFileNotFound);
    EXPECT_EQ(save(*image, "O*", "x"), DriveStatus::kBadName);
    EXPECT_EQ(save(*image, "OLD", "replaced", WriteMode::kReplace), DriveStatus::kOk);
    EXPECT_EQ(image->rename("NEW", "RENAMED"), DriveStatus::kOk);
    EXPECT_EQ(image->rename("NEW", "X"), DriveStatus::kFileNotFound);
    int count = -1;
    EXPECT_EQ(image->scratch({"OLD"}, count), DriveStatus::kFilesScratched);
    EXPECT_EQ(count, 1);
    // The directory holds no temporary file, and the image reads back as written.
    EXPECT_EQ(dirNames(root.path()), (Names{"data", "disk.d64", "forty.d64", "packed.d64"}));
    auto fresh = d64("C:/", "DISK.D64");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(listing(*fresh), (std::vector<Listed>{{"RENAMED", " PRG ", 1}, {"NOTES", " SEQ ", 1}}));
    EXPECT_EQ(openByName(*fresh, "RENAMED"), "new bytes");

    for (const char* name : {"PACKED.D64", "FORTY.D64"}) {
        auto other = d64("C:/", name);
        ASSERT_TRUE(other) << name;
        EXPECT_FALSE(other->isWritable()) << name;
        EXPECT_EQ(save(*other, "NEW", "x"), DriveStatus::kWriteProtectOn) << name;
    }
    EXPECT_EQ(readFile(root / "packed.d64"), packed);
    EXPECT_EQ(readFile(root / "forty.d64"), forty);
}

// An image whose BAM marks free what its directory or files use would lose them to the next
// write (a 1541 trusts its BAM): every write is refused with 71, the image stays byte for
// byte, and the user is told how to mend it.
TEST_F(FsWriteTest, AD64WhoseBamDisagreesIsNotWritten) {
    std::string data = root / "data";
    writeFile(data, testBytes(600, 1));
    std::string cmd = "cc1541 -q -n disk";
    for (int i = 0; i < 16; ++i) cmd += " -f file" + std::to_string(i) + " -w " + quote(data);
    ASSERT_EQ(run(cmd + " " + quote(root / "disk.d64") + " >/dev/null"), 0);
    const std::string sound = readFile(root / "disk.d64");
    const size_t bam = static_cast<size_t>(kLayout1541.sectorIndex(18, 0)) * 256;
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* told;
    } cases[] = {
        {"the first directory sector free",
         [&](std::string& b) {
             b[bam + 4 * 18 + 1] = static_cast<char>(b[bam + 4 * 18 + 1] | 0x02);
             ++b[bam + 4 * 18];
         },
         "its BAM marks track 18 sector 1 free, but the directory uses it"},
        {"every sector free",
         [&](std::string& b) {
             for (int t = 1; t <= 35; ++t) {
                 int count = kLayout1541.sectorsPerTrack(t);
                 b[bam + 4 * t] = static_cast<char>(count);
                 for (int s = 0; s < count; ++s)
                     b[bam + 4 * t + 1 + s / 8] = static_cast<char>(b[bam + 4 * t + 1 + s / 8] | (1 << (s % 8)));
             }
         },
         "its BAM marks track 18 sector 0 free, but the directory uses it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = sound;
        c.damage(damaged);
        writeFile(root / "disk.d64", damaged);
        std::vector<std::string> notices;
        setNoticeSink([&](const std::string& text) { notices.push_back(text); });
        auto image = d64("C:/", "DISK.D64");
        ASSERT_TRUE(image);
        ASSERT_EQ(image->getDirList()->getCount(), 16);
        EXPECT_EQ(save(*image, "NEW", testBytes(5000, 2)), DriveStatus::kDirError);
        EXPECT_EQ(save(*image, "FILE0", "x", WriteMode::kReplace), DriveStatus::kDirError);
        EXPECT_EQ(save(*image, "FILE1", "x", WriteMode::kAppend), DriveStatus::kDirError);
        int count = -1;
        EXPECT_EQ(image->scratch({"FILE2"}, count), DriveStatus::kDirError);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(image->rename("FILE3", "OTHER"), DriveStatus::kDirError);
        setNoticeSink(nullptr);
        EXPECT_EQ(readFile(root / "disk.d64"), damaged);
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices.front().find(c.told), std::string::npos) << notices.front();
        EXPECT_NE(notices.front().find("validate"), std::string::npos) << notices.front();
        EXPECT_EQ(dirNames(root.path()), (Names{"data", "disk.d64"}));
    }
}

}  // namespace
