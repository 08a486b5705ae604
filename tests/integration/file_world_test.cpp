// The drive over real fixture trees: what the PC user can reach through the drive list,
// DOS directories and probing, and what stays out of reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "fs_support.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

class FileWorld : public ::testing::Test {
protected:
    FileWorld() : _tmpEnv("TMPDIR", _tmp.path().c_str()) {
        makeDir(outer / "root");
        writeFile(outer / "secret", std::string("secret"));
    }

    void start() {
        host.map('C', outer / "root");
        factory = std::make_unique<FileSystemFactory>(host, console.file());
        drive = std::make_unique<Drive>(factory.get(), 8);
        ASSERT_EQ(drive->chdir("C:"), 0);
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        DirList* list = drive->getDirList();
        for (DirEntry* e = list->first(); e; e = list->next(e)) out.push_back(e->getName());
        return out;
    }

    std::string root(const std::string& name) const { return outer / ("root/" + name); }
    int tempFiles() const { return countFiles(_tmp.path(), "") - 2; }

    LogCapture quiet;
    TempDir outer;
    MemoryConsole console;
    DosHost host;
    std::unique_ptr<FileSystemFactory> factory;
    std::unique_ptr<Drive> drive;

private:
    TempDir _tmp;
    EnvOverride _tmpEnv;
};

TEST_F(FileWorld, FifoNeverBlocksAListingOrALoad) {
    writeFile(root("game.prg"), std::string("game"));
    BlockedFifoWriter writer(root("pipe"));
    start();
    bool listed = false;
    for (DirEntry* e = drive->getDirList()->first(); e; e = e->getNext())
        if (std::string(e->getName()) == "PIPE") {
            listed = true;
            EXPECT_STREQ(e->getType(), " PRG ");
            EXPECT_EQ(e->getBlocks(), 0);
        }
    EXPECT_TRUE(listed);
    std::unique_ptr<File> f = drive->open("PIPE");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isOpen());
    EXPECT_EQ(drive->chdir("PIPE"), -1);
    std::unique_ptr<File> game = drive->open("GAME*");
    EXPECT_TRUE(game->isOpen());
    EXPECT_FALSE(writer.released());
}

TEST_F(FileWorld, NamesThatCouldEscapeStayInsideTheRoot) {
    makeDir(root("x"));
    makeDir(root("a"));
    writeFile(root("a/b"), std::string("a/b"));
    writeFile(root("a\\b"), std::string("backslash"));
    writeFile(root("x\\..\\..\\secret"), std::string("backslash"));
    makeSymlink("loop", root("loop"));
    makeSymlink("../root/x", root("updown"));
    writeFile(root(".profile"), std::string("hidden"));
    start();
    EXPECT_EQ(drive->getDirList()->getCount(), 4);  // X, A, LOOP, UPDOWN
    for (const std::string& name : names()) {
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        EXPECT_NE(name[0], '.') << name;
    }

    // Every entry of every level reachable from C: opens as something inside the root.
    std::function<void(int)> walk = [&](int depth) {
        ASSERT_LT(depth, 8);
        for (const std::string& name : names()) {
            std::unique_ptr<File> f = drive->open(name.c_str());
            ASSERT_NE(f, nullptr);
            if (f->isOpen()) {
                char buf[16] = {};
                f->read(buf, sizeof buf - 1);
                EXPECT_STRNE(buf, "secret") << f->getPath();
            }
            if (drive->chdir(name.c_str()) == 0) {
                walk(depth + 1);
                drive->chdir("..");
            }
        }
    };
    walk(0);

    LogCapture log;
    EXPECT_EQ(drive->chdir("LOOP"), -1);
    EXPECT_NE(log.text().find("FileSystemD81::check(): failed!\nLOOP cannot be read\n*** File close: C:\\LOOP\n"),
              std::string::npos)
        << log.text();
    for (const char* dir : {"C:/../", "C:/X/../../", "C:\\X\\..\\..\\"}) {
        File f(&host, dir, "SECRET", File::kRead);
        EXPECT_FALSE(f.isOpen()) << dir;
    }
    EXPECT_EQ(drive->chdir(".."), 0);  // back at the drive list, which is never left
    EXPECT_EQ(drive->chdir(".."), 0);
    EXPECT_STREQ(drive->getTitle(), "DEV");
}

TEST_F(FileWorld, LowerCaseNamesOpenThroughTheirListedName) {
    makeDir(root("games"));
    writeFile(root("games/game.prg"), std::string("\x01\x08payload"));
    start();
    ASSERT_EQ(drive->chdir("GAMES"), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"GAME.PRG"});
    EXPECT_STREQ(drive->getDirList()->first()->getType(), " PRG ");
    std::unique_ptr<File> f = drive->open("GAME.PRG");
    ASSERT_TRUE(f->isOpen());
    EXPECT_EQ(f->getSize(), 9);
    EXPECT_EQ(f->getc(), 0x01);
    EXPECT_EQ(drive->chdir("game.prg"), -1);
}

TEST_F(FileWorld, GzipFileIsProbedUnpackedAndCleanedUp) {
    writeFile(root("notes.txt"), std::string(3000, 'n'));
    ASSERT_EQ(run("gzip -n '" + root("notes.txt") + "'"), 0);
    start();
    LogCapture log;
    EXPECT_EQ(drive->chdir("NOTES.TXT.GZ"), -1);
    std::string text = log.text();
    EXPECT_EQ(text.rfind("*** File open:  C:\\NOTES.TXT.GZ\ncheck_gzip(): GZIP ok (name: ", 0), 0u) << text;
    EXPECT_NE(text.find("FileSystemDOS::check(): failed!\n"), std::string::npos);
    EXPECT_NE(text.find("FileSystemD81::check(): failed!\nNOTES.TXT.GZ is not a disk image or archive this drive "
                        "reads\n*** File close: C:\\NOTES.TXT.GZ\n*** GZIP del:   "),
              std::string::npos)
        << text;
    EXPECT_EQ(tempFiles(), 0);
    std::unique_ptr<File> f = drive->open("NOTES*");
    EXPECT_EQ(f->getSize(), 3000);
    EXPECT_EQ(f->getc(), 'n');
    EXPECT_EQ(tempFiles(), 1);
    f.reset();
    EXPECT_EQ(tempFiles(), 0);
}

}  // namespace

namespace {

// A command line that leaves no drive is refused before anything starts, naming what removed
// the drives.
TEST(DriveSurvey, ACommandLineWithoutADriveIsRefusedWithStatusTwo) {
    TempDir dir;
    const std::string out = dir / "out", err = dir / "err";
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        // Without HOME there is no C:, and Z: is taken away.
        {"env -u HOME '" + binDir() + "/iecdrive' --simulate --drive Z=",
         "iecdrive: --drive Z=: no drive is left (map one with --drive L=DIR)\n"},
        {"'" + binDir() + "/iecdrive' --simulate --drive C= --drive Z=",
         "iecdrive: --drive C= --drive Z=: no drive is left (map one with --drive L=DIR)\n"},
        {"'" + binDir() + "/iecdrive-c64' --drive C= --drive Z= list",
         "iecdrive-c64: --drive C= --drive Z=: no drive is left (map one with --drive L=DIR)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.command + " >'" + out + "' 2>'" + err + "' </dev/null"), 2) << c.command;
        EXPECT_EQ(readFile(out), "") << c.command;
        EXPECT_EQ(readFile(err), c.message) << c.command;
    }
}

}  // namespace
