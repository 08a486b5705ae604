// PC64 files in a DOS directory: listed under the C64 name and type their headers give,
// loaded without the header, and a plain host file whenever the header is not sound.
#include "fs/p00.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "fs_support.h"
#include "image_support.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// A PC64 header for name (padded with zero bytes, as PC64 writes it) and record length.
std::string header(const std::string& name, char recordLength = 0) {
    std::string h("C64File\0", 8);
    h += name.substr(0, 16);
    h.resize(25, '\0');
    return h + recordLength;
}

// One file in the directory and how the drive must list and load it.
struct Case {
    const char* hostName;
    std::string bytes;
    const char* listed;
    const char* type;
    int blocks;
    std::string loads;  // what the C64 gets
};

class PC64Files : public ::testing::Test {
protected:
    void SetUp() override {
        // cbmconvert writes GAME twice: as game.p00 and, told apart by the digits, game.p01.
        makeDir(_root / "c64");
        makeDir(_root / "c64/other");
        makeDir(_root / "dir");
        writeFile(_root / "c64/game.prg", testBytes(300, 1));
        writeFile(_root / "c64/other/game.prg", testBytes(600, 2));
        writeFile(_root / "c64/notes.seq", std::string("some text"));
        ASSERT_EQ(runTool({"cbmconvert", "-v0", "-P", "-n", "../c64/game.prg", "../c64/other/game.prg", "../c64/notes.seq"},
                          ToolRun::in(_root / "dir")),
                  0);
        for (const Case& c : handMade()) writeFile(_root / "dir/" + c.hostName, c.bytes);
        writeFile(_root / "tmp.p00", header("PACKED") + testBytes(2000, 3));
        ASSERT_EQ(gzipFile(_root / "tmp.p00", _root / "dir/packed.p00.gz"), 0);
        makeFifo(_root / "dir/pipe.p00");

        host.map('C', _root.path());
        factory = std::make_unique<FileSystemFactory>(host, console.file());
        drive = std::make_unique<Drive>(factory.get(), 8);
        ASSERT_EQ(drive->chdir("C:"), 0);
        ASSERT_EQ(drive->chdir("DIR"), 0);
    }

    static std::vector<Case> handMade() {
        std::string sound = testBytes(1000, 4);
        return {
            {"tool.u01", header("TOOL") + sound, "TOOL", " USR ", 4, sound},
            {"data.r00", header("DATA", 64) + sound, "DATA", " REL ", 4, sound},
            // A header in a file not named as a PC64 file is the host file's own data.
            {"named.bin", header("NAMED") + sound, "NAMED.BIN", " PRG ", 5, header("NAMED") + sound},
            {"full.p00", header("SIXTEEN-CHARS-AB") + sound, "SIXTEEN-CHARS-AB", " PRG ", 4, sound},
            {"empty.p00", header("NOTHING"), "NOTHING", " PRG ", 0, ""},
            // Damaged or too short: plain host files, served whole.
            {"short.p00", header("SHORT").substr(0, 25), "SHORT.P00", " PRG ", 1, header("SHORT").substr(0, 25)},
            {"badsig.p00", "C64Filf" + header("BAD").substr(7) + sound, "BADSIG.P00", " PRG ", 5,
             "C64Filf" + header("BAD").substr(7) + sound},
            {"noname.p00", header("") + sound, "NONAME.P00", " PRG ", 5, header("") + sound},
            // A host file and a PC64 file of the same name: both listed, each by its own name.
            {"clash", "plain", "CLASH", " PRG ", 1, "plain"},
            {"clash.p00", header("CLASH") + sound, "CLASH.P00", " PRG ", 4, sound},
        };
    }

    std::optional<std::string> load(const std::string& name) {
        std::unique_ptr<File> file(drive->open(name.c_str()));
        if (!file || !file->isOpen()) return std::nullopt;
        return readAllBytes(*file);
    }

    TempDir _root;
    DosHost host;
    MemoryConsole console;
    std::unique_ptr<FileSystemFactory> factory;
    std::unique_ptr<Drive> drive;
};

}  // namespace

TEST_F(PC64Files, ListedByTheirHeadersAndLoadedWithoutThem) {
    std::vector<Case> cases = handMade();
    cases.push_back({"game.p00", "", "GAME", " PRG ", 2, testBytes(300, 1)});
    cases.push_back({"game.p01", "", "GAME.P01", " PRG ", 3, testBytes(600, 2)});  // GAME is taken
    cases.push_back({"notes.s00", "", "NOTES", " SEQ ", 1, "some text"});
    cases.push_back({"packed.p00.gz", "", "PACKED", " PRG ", 8, testBytes(2000, 3)});
    std::vector<Listed> shown = listing(*drive->getDirList());
    for (const Case& c : cases) {
        auto at = std::find_if(shown.begin(), shown.end(), [&](const Listed& l) { return l.name == c.listed; });
        ASSERT_NE(at, shown.end()) << c.hostName;
        EXPECT_EQ(at->type, c.type) << c.hostName;
        EXPECT_EQ(at->blocks, c.blocks) << c.hostName;
        EXPECT_EQ(load(c.listed), c.loads) << c.hostName;
    }
    // The FIFO is listed, never opened; nothing else is listed.
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const Listed& l) { return l.name == "PIPE.P00"; }), 1);
    EXPECT_EQ(shown.size(), cases.size() + 1);
}

TEST_F(PC64Files, AHeaderGoneSinceTheListingLeavesAPlainFile) {
    writeFile(_root / "dir/tool.u01", std::string("no longer PC64"));
    EXPECT_EQ(load("TOOL"), "no longer PC64");
    std::remove((_root / "dir/full.p00").c_str());
    EXPECT_FALSE(load("SIXTEEN-CHARS-AB"));
}

TEST_F(PC64Files, ANameTheC64SeesForAHostFileIsTaken) {
    // The host name is longer than a C64 name; the C64 sees its first 16 characters.
    writeFile(_root / "dir/long-host-name-collides", std::string("host"));
    writeFile(_root / "dir/long.p00", header("LONG-HOST-NAME-C") + "pc64");
    ASSERT_EQ(drive->chdir(".."), 1);
    ASSERT_EQ(drive->chdir("DIR"), 0);
    std::vector<std::string> c64Names;
    for (DirEntry* e = drive->getDirList()->first(); e; e = drive->getDirList()->next(e))
        if (std::string(e->getName()).rfind("LONG", 0) == 0) c64Names.push_back(e->getC64Name());
    std::sort(c64Names.begin(), c64Names.end());
    EXPECT_EQ(c64Names, (std::vector<std::string>{"LONG-HOST-NAME-C", "LONG.P00"}));
    EXPECT_EQ(load("LONG-HOST-NAME-C"), "host");
    EXPECT_EQ(load("LONG.P00"), "pc64");
}

TEST(PC64Names, TypeFromTheExtensionLetterNoneForOtherNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.p00", " PRG "}, {"a.S01", " SEQ "}, {"a.u99", " USR "}, {"a.R00", " REL "}, {"a.s00.gz", " SEQ "},
        {"a.x00", nullptr}, {"a.s0", nullptr},  {"a.sab", nullptr}, {"s00", nullptr},   {"a.gz", nullptr},
        {"a.p00.z", nullptr}, {"a.P42.GZ", " PRG "},
    };
    for (auto [name, type] : cases) EXPECT_STREQ(util_p00Type(name), type) << name;
}
