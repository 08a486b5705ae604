#include "fs/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "fs_support.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// Drive C: mapped to a fresh tree, temporary files in a directory of their own.
class FileTest : public ::testing::Test {
protected:
    FileTest() : _tmpEnv("TMPDIR", _tmp.path().c_str()) {
        makeDir(_root.path() + "/games");
        host.map('C', _root.path());
    }

    std::string root(const std::string& name = "") const { return _root.path() + (name.empty() ? "" : "/" + name); }
    int tempFiles() const { return countFiles(_tmp.path(), "") - 2; }  // less "." and ".."
    std::string tempDir() const { return _tmp.path(); }

    std::unique_ptr<File> open(const char* dir, const char* name, int mode = File::kRead) {
        return std::make_unique<File>(&host, dir, name, mode);
    }

    DosHost host;
    LogCapture log;
    TempDir scratch;  // for the fixture tools, outside the temporary directory watched

private:
    TempDir _root;
    TempDir _tmp;
    EnvOverride _tmpEnv;
};

std::string gzipped(const std::string& plain, const TempDir& scratch) {
    writeFile(scratch / "data", plain);
    EXPECT_EQ(run("gzip -9nf '" + (scratch / "data") + "'"), 0);
    return readFile(scratch / "data.gz");
}

TEST_F(FileTest, DosPathsAreAssembledAndNormalised) {
    struct Case {
        const char* dir;
        const char* name;
        const char* path;
        const char* shownName;
    };
    const Case cases[] = {
        {"C:", nullptr, "C:\\", "<noname>"},
        {"", "C:", "C:\\", "C:"},
        {"C:/GAMES/", "GAME.D64", "C:\\GAMES\\GAME.D64", "GAME.D64"},
        {"C:/", "GAMES", "C:\\GAMES", "GAMES"},
    };
    for (const Case& c : cases) {
        auto f = open(c.dir, c.name);
        EXPECT_STREQ(f->getPath(), c.path) << c.dir;
        EXPECT_STREQ(f->getDir(), c.dir);
        EXPECT_STREQ(f->getName(), c.shownName);
    }
}

TEST_F(FileTest, DriveRootIsADirectoryWithoutStream) {
    auto f = open("C:", nullptr);
    EXPECT_TRUE(f->isDirectory());
    EXPECT_FALSE(f->isOpen());
    EXPECT_FALSE(f->isFile());
    f->rewind();  // harmless without a stream
    EXPECT_STREQ(f->getHostPath(), root().c_str());
}

TEST_F(FileTest, StatesAfterConstruction) {
    writeFile(root("games/one.prg"), std::string("\x1f"));
    writeFile(root("games/plain.prg"), std::string("hello\nworld\n"));
    makeDir(root("games/sub"));
    struct Case {
        const char* name;
        bool ok, dir;
        int32_t size;
    };
    const Case cases[] = {
        {"ONE.PRG", true, false, 1},  // one byte is never taken for gzip data
        {"PLAIN.PRG", true, false, 12},
        {"SUB", false, true, -1},
        {"MISSING.PRG", false, false, 0},
    };
    for (const Case& c : cases) {
        auto f = open("C:/GAMES/", c.name);
        EXPECT_EQ(f->isOpen(), c.ok) << c.name;
        EXPECT_EQ(f->isFile(), c.ok) << c.name;
        EXPECT_EQ(f->isDirectory(), c.dir) << c.name;
        if (c.size >= 0) {
            EXPECT_EQ(f->getSize(), c.size) << c.name;
        }
    }
    auto one = open("C:/GAMES/", "ONE.PRG");
    EXPECT_EQ(one->getc(), 0x1f);
    EXPECT_EQ(one->getc(), -1);
    EXPECT_STREQ(one->getRealPath(), root("games/one.prg").c_str());
}

TEST_F(FileTest, ReadsSeeksAndReadsLines) {
    writeFile(root("games/plain.prg"), std::string("hello\nworld\n\xff"));
    auto f = open("C:/GAMES/", "PLAIN.PRG");
    char line[8];
    ASSERT_NE(f->gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "hello\n");
    ASSERT_NE(f->gets(line, 4), nullptr);  // at most maxlen - 1 characters
    EXPECT_STREQ(line, "wor");
    EXPECT_TRUE(f->seek(12));
    EXPECT_EQ(f->getc(), 0xff);
    EXPECT_EQ(f->getc(), -1);
    EXPECT_EQ(f->gets(line, sizeof line), nullptr);
    f->rewind();
    char buf[64];
    EXPECT_EQ(f->read(buf, sizeof buf), 13u);
    EXPECT_EQ(std::string(buf, 5), "hello");
}

TEST_F(FileTest, LogsOpenAndClose) {
    writeFile(root("games/game.d64"), std::string("x"));
    open("C:/GAMES/", "GAME.D64");
    open("C:/NOWHERE/", "X");
    EXPECT_EQ(log.text(),
              "*** File open:  C:\\GAMES\\GAME.D64\n"
              "*** File close: C:\\GAMES\\GAME.D64\n"
              "*** File open:  C:\\NOWHERE\\X\n"
              "*** File close: C:\\NOWHERE\\X\n");
}

TEST_F(FileTest, ResolvesCaseInsensitivelyExactMatchFirst) {
    writeFile(root("games/Mixed.Prg"), std::string("mixed"));
    writeFile(root("games/abc"), std::string("lower"));
    writeFile(root("games/ABC"), std::string("upper"));
    writeFile(root("games/Abc"), std::string("title"));
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"MIXED.PRG", "mixed"}, {"mixed.prg", "mixed"}, {"abc", "lower"},
        {"ABC", "upper"},       {"Abc", "title"},       {"aBC", "upper"},  // byte order: "ABC" < "Abc" < "abc"
    };
    for (const Case& c : cases) {
        auto f = open("c:/gAmEs/", c.name);
        ASSERT_TRUE(f->isOpen()) << c.name;
        char buf[16] = {};
        f->read(buf, sizeof buf - 1);
        EXPECT_STREQ(buf, c.content) << c.name;
    }
}

TEST_F(FileTest, GzipDataIsUnpackedIntoATemporaryFile) {
    std::string plain(174848, '\0');
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + i / 256);
    writeFile(root("games/game.d64.gz"), gzipped(plain, scratch));

    std::string tempName;
    {
        auto f = open("C:/GAMES/", "GAME.D64.GZ");
        ASSERT_TRUE(f->isOpen());
        EXPECT_EQ(f->getSize(), 174848);
        EXPECT_STREQ(f->getPath(), "C:\\GAMES\\GAME.D64.GZ");
        tempName = f->getRealPath();
        EXPECT_EQ(tempName.rfind(tempDir() + "/", 0), 0u) << tempName;
        EXPECT_EQ(readFile(tempName), plain);
        std::string read(plain.size() + 10, '\0');
        EXPECT_EQ(f->read(read.data(), read.size()), plain.size());
        read.resize(plain.size());
        EXPECT_EQ(read, plain);
        EXPECT_EQ(tempFiles(), 1);
        log.clear();
    }
    EXPECT_EQ(log.text(), "*** File close: C:\\GAMES\\GAME.D64.GZ\n*** GZIP del:   " + tempName + "\n");
    EXPECT_EQ(tempFiles(), 0);
}

TEST_F(FileTest, GzipLogAndOnlyOneLayer) {
    std::string inner = gzipped("twice", scratch);
    writeFile(root("games/twice.gz"), gzipped(inner, scratch));
    auto f = open("C:/GAMES/", "TWICE.GZ");
    ASSERT_TRUE(f->isOpen());
    EXPECT_EQ(log.text(), "*** File open:  C:\\GAMES\\TWICE.GZ\ncheck_gzip(): GZIP ok (name: " +
                              std::string(f->getRealPath()) + ")\n");
    EXPECT_EQ(f->getSize(), static_cast<int32_t>(inner.size()));
    EXPECT_EQ(f->getc(), 0x1f);
}

TEST_F(FileTest, FailedUnpackLeavesNoStreamAndNoTemporaryFile) {
    std::string good = gzipped(std::string(5000, 'a') + std::string(5000, 'b'), scratch);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"signature only", std::string("\x1f\x8b")},
        {"truncated", good.substr(0, good.size() / 2)},
        {"unknown method", std::string("\x1f\x8b\x07\x00", 4) + good.substr(4)},
        {"bad checksum", good.substr(0, good.size() - 8) + std::string(8, '\x55')},
    };
    for (const Case& c : cases) {
        writeFile(root("games/bad.gz"), c.bytes);
        log.clear();
        {
            auto f = open("C:/GAMES/", "BAD.GZ");
            EXPECT_FALSE(f->isOpen()) << c.what;
            EXPECT_FALSE(f->isFile()) << c.what;
            EXPECT_STREQ(f->getRealPath(), root("games/bad.gz").c_str());
            EXPECT_EQ(tempFiles(), 0) << c.what;
        }
        EXPECT_EQ(log.text(),
                  "*** File open:  C:\\GAMES\\BAD.GZ\n"
                  "check_gzip(): GZIP failed\n"
                  "*** File close: C:\\GAMES\\BAD.GZ\n")
            << c.what;
    }
}

TEST_F(FileTest, CreateModeWritesTemporaryFilesOnly) {
    std::string temp = tempDir() + "/entry";
    {
        File f(nullptr, temp.c_str(), nullptr, File::kCreate);
        ASSERT_TRUE(f.isOpen());
        EXPECT_EQ(f.getSize(), 0);
        EXPECT_EQ(f.write("\x1f\x8b data", 7), 7u);
        EXPECT_EQ(f.getSize(), 0);  // the size the status showed before writing
        f.rewind();
        EXPECT_EQ(f.getc(), 0x1f);  // read back as written: create mode never unpacks
        EXPECT_STREQ(f.getPath(), temp.c_str());
    }
    EXPECT_EQ(readFile(temp), "\x1f\x8b data");

    // A temporary file once filled has the size written, read back from its start.
    std::string filled = tempDir() + "/filled";
    {
        TempFile t(filled.c_str(), File::kCreate);
        ASSERT_TRUE(t.isOpen());
        EXPECT_EQ(t.write("program", 7), 7u);
        EXPECT_EQ(t.getSize(), 0);
        t.finishWriting();
        EXPECT_EQ(t.getSize(), 7);
        EXPECT_EQ(t.getc(), 'p');
    }
    EXPECT_NE(access(filled.c_str(), F_OK), 0);

    auto onDrive = open("C:/GAMES/", "NEW.PRG", File::kCreate);
    EXPECT_FALSE(onDrive->isOpen());
    EXPECT_EQ(countFiles(root("games"), ""), 2);  // ".", ".." and nothing new
}

TEST_F(FileTest, TempFileRemovesItsFile) {
    std::string temp = tempDir() + "/entry";
    {
        TempFile f(temp.c_str(), File::kCreate);
        ASSERT_TRUE(f.isOpen());
        f.write("abc", 3);
        log.clear();
    }
    EXPECT_EQ(log.text(), "*** File del:   " + temp + "\n*** File close: " + temp + "\n");
    EXPECT_EQ(tempFiles(), 0);
}

TEST_F(FileTest, TempFileThatNeverOpenedIsLeftAlone) {
    std::string fifo = tempDir() + "/fifo";
    makeFifo(fifo);
    {
        TempFile f(fifo.c_str(), File::kRead);
        EXPECT_FALSE(f.isOpen());
        log.clear();
    }
    EXPECT_EQ(log.text(), "*** File del:   " + fifo + "\n*** File close: " + fifo + "\n");
    EXPECT_EQ(access(fifo.c_str(), F_OK), 0);
}

TEST_F(FileTest, TempFileWithFailedUnpackIsStillRemoved) {
    std::string temp = tempDir() + "/listing";
    writeFile(temp, std::string("\x1f\x8bnot really gzip"));
    {
        TempFile f(temp.c_str(), File::kRead);
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(tempFiles(), 0);
}

TEST_F(FileTest, FifoIsNeverOpened) {
    // A writer blocked in open() is released the moment anybody opens the FIFO to read.
    BlockedFifoWriter writer(root("games/pipe"));
    for (int mode : {File::kRead, File::kCreate}) {
        auto f = open("C:/GAMES/", "PIPE", mode);
        EXPECT_FALSE(f->isOpen());
        EXPECT_FALSE(f->isDirectory());
        EXPECT_EQ(f->getSize(), 0);
    }
    File host(nullptr, root("games/pipe").c_str(), nullptr, File::kCreate);
    EXPECT_FALSE(host.isOpen());
    EXPECT_FALSE(writer.released());
}

TEST_F(FileTest, PathsNeverLeaveTheDriveRoot) {
    TempDir outer;
    makeDir(outer / "root/games");
    writeFile(outer / "secret", std::string("secret"));
    writeFile(outer / "root/games/x", std::string("x"));
    writeFile(outer / "root/.hidden", std::string("hidden"));
    host.map('C', outer / "root");
    const char* paths[] = {
        "C:/../SECRET",       "C:/GAMES/../../SECRET", "C:/GAMES/../GAMES/X", "C:/./GAMES/X",
        "C:\\..\\SECRET", "C:/.HIDDEN",            "D:/GAMES/X",  // D: is not mapped
    };
    for (const char* p : paths) {
        auto f = open(p, nullptr);
        EXPECT_FALSE(f->isOpen()) << p;
        EXPECT_FALSE(f->isDirectory()) << p;
    }
    EXPECT_TRUE(open("C:/GAMES/X", nullptr)->isOpen());
}

using FileDeathTest = FileTest;

TEST_F(FileDeathTest, BrokenInvariantsStopTheProgram) {
    writeFile(root("games/plain.prg"), std::string("data"));
    auto closed = open("C:/GAMES/", "MISSING");
    auto f = open("C:/GAMES/", "PLAIN.PRG");
    char buf[4];
    const std::string prefix = "assertion failed \\(file: fs/file, line: [0-9]+\\)\n";
    EXPECT_DEATH(File(&host, nullptr, "X", File::kRead), prefix + "path != NULL\n\n");
    EXPECT_DEATH(closed->seek(0), prefix + "_f != NULL");
    EXPECT_DEATH(closed->read(buf, 1), prefix + "_f != NULL");
    EXPECT_DEATH(closed->write(buf, 1), prefix + "_f != NULL");
    EXPECT_DEATH(closed->getc(), prefix + "_f != NULL");
    EXPECT_DEATH(closed->gets(buf, 4), prefix + "_f != NULL");
    EXPECT_DEATH(f->seek(-1), prefix + "offset >= 0");
    EXPECT_DEATH(f->read(nullptr, 1), prefix + "buf != NULL");
    EXPECT_DEATH(f->write(nullptr, 1), prefix + "buf != NULL");
    EXPECT_DEATH(f->gets(nullptr, 4), prefix + "buf != NULL");
    EXPECT_DEATH(f->read(buf, 0), prefix + "len > 0");
    EXPECT_DEATH(f->write(buf, 0), prefix + "len > 0");
    EXPECT_DEATH(f->gets(buf, 0), prefix + "maxlen > 0");
}

}  // namespace
