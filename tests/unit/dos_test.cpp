#include "fs/dos.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <map>
#include <memory>
#include <set>

#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "fs_support.h"
#include "image_support.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// The listing by name.
std::map<std::string, Listed> entries(FileSystem& fs) {
    std::map<std::string, Listed> out;
    for (const Listed& l : listing(fs)) out[l.name] = l;
    return out;
}

std::unique_ptr<FileSystem> listDos(DosHost& host, const char* dir, const char* name) {
    LogCapture quiet;
    auto f = std::make_unique<File>(&host, dir, name, File::kRead);
    return FileSystemDOS::check(f);
}

TEST(FileSystemDOS, BlockCountsRoundUpAndKeepSixteenBits) {
    TempDir root;
    struct Case {
        long long size;
        int blocks;
    };
    const Case cases[] = {
        {0, 0}, {1, 1}, {254, 1}, {255, 2}, {508, 2}, {509, 3}, {16645890, 65535}, {16645891, 0}, {5000000000LL, 24240},
    };
    for (const Case& c : cases) makeSparseFile(root / ("f" + std::to_string(c.size)), c.size);
    DosHost host;
    host.map('C', root.path());
    auto fs = listDos(host, "", "C:");
    ASSERT_TRUE(fs);
    auto listed = entries(*fs);
    for (const Case& c : cases) {
        const Listed& e = listed["F" + std::to_string(c.size)];
        EXPECT_EQ(e.blocks, c.blocks) << c.size;
        EXPECT_EQ(e.type, " PRG ");
    }
}

TEST(FileSystemDOS, ListsTheDirectoryAsTheC64SeesIt) {
    TempDir root;
    writeFile(root / "game.prg", std::string(300, 'x'));
    writeFile(root / "Mixed.Name.D64.GZ", std::string("x"));
    writeFile(root / "a very long name of more than sixteen.prg", std::string());
    writeFile(root / "\xe4pfel", std::string());  // a non-ASCII byte stays as it is
    writeFile(root / ".hidden", std::string());
    writeFile(root / "back\\slash", std::string());
    makeDir(root / "games");
    makeFifo(root / "pipe");
    makeSymlink("loop", root / "loop");
    makeSymlink("missing", root / "dangling");
    makeSymlink("/dev/null", root / "device");
    DosHost host;
    host.map('C', root.path());
    struct stat st;
    ASSERT_EQ(stat((root / "games").c_str(), &st), 0);
    unsigned dirBlocks = static_cast<unsigned>((st.st_size + 253) / 254);
    auto fs = listDos(host, "", "C:");
    ASSERT_TRUE(fs);
    EXPECT_STREQ(fs->getTitle(), "DOS Directory");
    EXPECT_STREQ(fs->getDirList()->getHeader(), "C:");
    const std::vector<Listed> expected = {
        {"GAME.PRG", " PRG ", 2},
        {"MIXED.NAME.D64.GZ", " PRG ", 1},
        {"A VERY LONG NAME OF MORE THAN SIXTEEN.PRG", " PRG ", 0},
        {"\xe4PFEL", " PRG ", 0},
        {"GAMES", " DIR ", static_cast<int>(dirBlocks)},
        {"PIPE", " PRG ", 0},
        {"LOOP", " ??? ", 0},
        {"DANGLING", " ??? ", 0},
        {"DEVICE", " DIR ", 0},
    };
    auto listed = entries(*fs);
    EXPECT_EQ(listed.size(), expected.size());
    for (const Listed& e : expected) EXPECT_EQ(listed[e.name], e) << e.name;
}

TEST(FileSystemDOS, KeepsTheOrderOfTheDirectoryAndCountsIndexes) {
    TempDir root;
    for (const char* name : {"b", "c", "a", "e", "d"}) writeFile(root / name, std::string());
    std::vector<std::string> order;
    DIR* d = opendir(root.path().c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') order.push_back(std::string(1, static_cast<char>(e->d_name[0] - 'a' + 'A')));
    closedir(d);
    DosHost host;
    host.map('C', root.path());
    auto fs = listDos(host, "", "C:");
    DirList* list = fs->getDirList();
    int index = 0;
    for (DirEntry* e = list->first(); e; e = list->next(e), ++index) {
        EXPECT_EQ(e->getName(), order[static_cast<size_t>(index)]);
        EXPECT_EQ(e->getIndex(), index);
    }
    EXPECT_EQ(list->getCount(), 5);
}

TEST(FileSystemDOS, NamesThatDifferInCaseOnlyLoadTheirOwnFiles) {
    TempDir root;
    makeDir(root / "dir");
    const std::map<std::string, std::string> files = {
        {"HELLO", "upper"}, {"hello", "lower"}, {"Hello", "mixed"}, {"other", "alone"}};
    for (const auto& [name, bytes] : files) writeFile(root / "dir/" + name, bytes);
    DosHost host;
    host.map('C', root.path());
    MemoryConsole console;
    FileSystemFactory factory(host, console.file());
    Drive drive(&factory, 8);
    ASSERT_EQ(drive.chdir("C:"), 0);
    ASSERT_EQ(drive.chdir("DIR"), 0);
    std::set<std::string> c64Names;
    std::map<std::string, std::string> loaded;  // by host name, through the name the C64 lists
    DirList* list = drive.getDirList();
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        c64Names.insert(e->getC64Name());
        std::unique_ptr<File> file = drive.open(e->getC64Name());
        ASSERT_TRUE(file && file->isOpen()) << e->getC64Name();
        std::string bytes = readAllBytes(*file);
        for (const auto& [name, content] : files)
            if (content == bytes) loaded[name] = bytes;
    }
    EXPECT_EQ(c64Names, (std::set<std::string>{"HELLO", "HELLO#1", "HELLO#2", "OTHER"}));
    EXPECT_EQ(loaded, files);
}

TEST(FileSystemDOS, HeaderAndBlocksFree) {
    TempDir root;
    makeDir(root / "games");
    DosHost host;
    host.map('C', root.path());
    auto sub = listDos(host, "C:/", "GAMES");
    ASSERT_TRUE(sub);
    EXPECT_STREQ(sub->getDirList()->getHeader(), "GAMES");
    EXPECT_EQ(sub->getDirList()->getCount(), 0);
    struct statvfs vfs;
    ASSERT_EQ(statvfs(root.path().c_str(), &vfs), 0);
    uint64_t expected = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / 254;
    // Other processes write to the same disk meanwhile: allow for a few megabytes. No more
    // than a directory line shows is kept.
    if (expected > DirList::kMaxBlocksFree + 40000) EXPECT_EQ(sub->getDirList()->getBlocksFree(), DirList::kMaxBlocksFree);
    else EXPECT_NEAR(static_cast<double>(sub->getDirList()->getBlocksFree()), static_cast<double>(expected), 40000.0);
}

TEST(FileSystemDOS, CheckAcceptsOnlyDirectories) {
    TempDir root;
    writeFile(root / "file", std::string("x"));
    makeDir(root / "dir");
    DosHost host;
    host.map('C', root.path());
    LogCapture log;
    for (const char* name : {"FILE", "MISSING", "DIR"}) {
        auto file = std::make_unique<File>(&host, "C:/", name, File::kRead);
        File* f = file.get();
        std::unique_ptr<FileSystem> fs = FileSystemDOS::check(file);
        EXPECT_EQ(fs != nullptr, std::string(name) == "DIR") << name;
        // The filesystem takes the File it accepts; a refused File stays with the caller.
        EXPECT_EQ(fs ? fs->getFile() : file.get(), f);
    }
    EXPECT_EQ(log.text(),
              "*** File open:  C:\\FILE\n"
              "FileSystemDOS::check(): failed!\n"
              "*** File close: C:\\FILE\n"
              "*** File open:  C:\\MISSING\n"
              "FileSystemDOS::check(): failed!\n"
              "*** File close: C:\\MISSING\n"
              "*** File open:  C:\\DIR\n"
              "FileSystemDOS::check(): ok... C:\\DIR\n"
              "*** File close: C:\\DIR\n");
}

TEST(FileSystemDOS, UnreadableDirectoryListsEmpty) {
    TempDir root;
    DosHost host;
    host.map('C', root.path());
    auto f = std::make_unique<File>(&host, "", "C:", File::kRead);
    ASSERT_TRUE(f->isDirectory());
    run("rmdir '" + root.path() + "'");  // gone between the check and the listing
    FileSystemDOS fs(std::move(f));
    EXPECT_EQ(fs.getDirList()->getCount(), 0);
    EXPECT_STREQ(fs.getDirList()->getHeader(), "");
    EXPECT_EQ(fs.getDirList()->getBlocksFree(), 0u);
}

// The console lines of the drive survey for a set of mapped letters.
std::string survey(const std::string& letters, int* count = nullptr) {
    TempDir dir;
    DosHost host;
    for (char c : letters) host.map(c, dir.path());
    MemoryConsole console;
    FileSystemDEV dev(host, console.file());
    if (count) *count = dev.getDirList()->getCount();
    return console.text();
}

TEST(FileSystemDEV, SurveysTheMappedDrives) {
    struct Case {
        const char* mapped;
        const char* line;
    };
    const Case cases[] = {
        {"C", "checking devices... C ok, found 1 device.\n"},
        {"ACD", "checking devices... A C D ok, found 3 devices.\n"},
        {"AB", "checking devices... A B ok, found 2 devices.\n"},
        {"B", "checking devices... B ok, found 1 device.\n"},
        {"ZYC", "checking devices... C Y Z ok, found 3 devices.\n"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         "checking devices... A B C D E F G H I J K L M N O P Q R S T U V W X Y Z ok, found 26 devices.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(survey(c.mapped), c.line) << c.mapped;
}

TEST(FileSystemDEV, DriveListEntries) {
    TempDir dir;
    DosHost host;
    host.map('A', dir.path());
    host.map('C', dir.path());
    host.map('D', dir.path());
    host.map('E', "/nonexistent-iecdrive");
    MemoryConsole console;
    FileSystemDEV dev(host, console.file());
    EXPECT_STREQ(dev.getTitle(), "DEV");
    EXPECT_EQ(dev.getFile(), nullptr);
    DirList* list = dev.getDirList();
    EXPECT_STREQ(list->getHeader(), "");
    EXPECT_EQ(list->getBlocksFree(), 0u);
    std::vector<std::string> names;
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        names.push_back(e->getName());
        EXPECT_STREQ(e->getType(), "DEV");
        EXPECT_EQ(e->getBlocks(), 0);
        EXPECT_EQ(e->getIndex(), static_cast<int>(names.size()) - 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A:", "C:", "D:"}));
    EXPECT_EQ(host.getCurrentDrive(), 2);  // the survey gives the current drive back
}

TEST(FileSystemDEV, NoDriveIsReportedWithAnEmptyList) {
    DosHost host;
    host.map('C', "/nonexistent-iecdrive");
    MemoryConsole console;
    FileSystemDEV dev(host, console.file());
    EXPECT_EQ(dev.getDirList()->getCount(), 0);
    EXPECT_EQ(console.text(), "checking devices... hmm, no device found!\nWhere am I started from?\n");
}

}  // namespace
