#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "fs/d64.h"
#include "fs/disk_layout.h"
#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "image_support.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// One file put on a disk by cc1541, and how the drive must show it.
struct Put {
    const char* ccName;  // as given to cc1541 (lower case becomes the C64's upper case)
    const char* flags;
    size_t size;
    const char* listed;
    const char* type;
    bool loadable;
};

const Put kDisk[] = {
    {"first", "", 3000, "FIRST", " PRG ", true},
    {"sixteen-chars-ab", "", 254, "SIXTEEN-CHARS-AB", " PRG ", true},
    {"one", "", 1, "ONE", " PRG ", true},
    {"exact", "", 508, "EXACT", " PRG ", true},
    {"notes", "-T SEQ", 5, "NOTES", " SEQ ", true},
    {"userf", "-T USR", 300, "USERF", " USR ", true},
    {"relf", "-T REL", 254, "RELF", " REL ", false},
    {"gone", "-T DEL", 10, "GONE", " DEL ", false},
    {"locked", "-P", 600, "LOCKED", " PRG<", true},
    {"openf", "-O", 100, "OPENF", "*PRG ", false},
    {"x#a0y", "", 20, "X", " PRG ", true},
    {"dup", "", 40, "DUP", " PRG ", true},
    {"dup", "-N", 50, "DUP", " PRG ", false},  // shadowed by the first DUP
};

int blocksOf(size_t size) { return static_cast<int>((size + 253) / 254); }

// Writes the files of puts to dir and makes image from them with cc1541; the sound disk's
// 0xA0 separator between ID and DOS type is patched in, as cc1541 writes a space there.
template <size_t N>
void makeDisk(const TempDir& dir, const std::string& image, const Put (&puts)[N]) {
    std::vector<std::string> cmd = {"cc1541", "-q", "-m", "-n", "games", "-i", "xy 2a"};
    for (size_t i = 0; i < N; ++i) {
        std::string data = dir / ("data" + std::to_string(i));
        writeFile(data, testBytes(puts[i].size, static_cast<unsigned>(i)));
        std::istringstream flags(puts[i].flags);
        for (std::string flag; flags >> flag;) cmd.push_back(flag);
        cmd.insert(cmd.end(), {"-N", "-f", puts[i].ccName, "-w", data});
    }
    cmd.push_back(image);
    ASSERT_EQ(runTool(cmd), 0);
    std::string bytes = readFile(image);
    ASSERT_EQ(bytes.size(), 174848u);
    bytes[kLayout1541.sectorIndex(18, 0) * 256 + 0xA4] = static_cast<char>(0xA0);
    writeFile(image, bytes);
}

std::vector<Listed> expectedListing() {
    std::vector<Listed> want;
    for (const Put& p : kDisk) want.push_back({p.listed, p.type, blocksOf(p.size)});
    return want;
}

}  // namespace

TEST(D64, ListsWhatCc1541PutOnTheDiskPlainAndGzipped) {
    TempDir dir;
    makeDisk(dir, dir / "game.d64", kDisk);
    ASSERT_EQ(gzipFile(dir / "game.d64", dir / "game.gz"), 0);
    int used = 0;
    for (const Put& p : kDisk) used += blocksOf(p.size);

    for (const char* name : {"game.d64", "game.gz"}) {
        LogCapture log;
        std::unique_ptr<FileSystemD64> fs = enterHostFile<FileSystemD64>(dir / name);
        ASSERT_TRUE(fs) << name;
        EXPECT_NE(log.text().find("FileSystemD64::check(): ok... " + dir / name + "\n"), std::string::npos);
        EXPECT_STREQ(fs->getTitle(), "Disk Image (D64)");
        EXPECT_EQ(fs->getDirList()->getHeader(), "GAMES" + std::string(11, '\xA0'));
        EXPECT_EQ(fs->getDirList()->getHeaderId(), "XY 2A");
        EXPECT_EQ(fs->getDirList()->getBlocksFree(), static_cast<uint32_t>(664 - used));
        EXPECT_EQ(listing(*fs), expectedListing()) << name;
    }
}

TEST(D64, ReadsEveryClosedFileByteForByte) {
    TempDir dir;
    makeDisk(dir, dir / "game.d64", kDisk);
    ASSERT_EQ(gzipFile(dir / "game.d64", dir / "game.gz"), 0);
    for (const char* name : {"game.d64", "game.gz"}) {
        std::unique_ptr<FileSystemD64> fs = enterHostFile<FileSystemD64>(dir / name);
        ASSERT_TRUE(fs);
        for (size_t i = 0; i < std::size(kDisk); ++i) {
            const Put& p = kDisk[i];
            if (i == std::size(kDisk) - 1) continue;  // the second DUP, checked below
            std::optional<std::string> got = openListed(*fs, p.listed);
            if (p.loadable) {
                EXPECT_EQ(got, testBytes(p.size, static_cast<unsigned>(i))) << p.listed;
            } else {
                EXPECT_FALSE(got) << p.listed;
            }
        }
        EXPECT_EQ(openByName(*fs, "DUP"), testBytes(40, static_cast<unsigned>(std::size(kDisk) - 2)));
        EXPECT_FALSE(openByName(*fs, "NOTES"));  // a SEQ file is no program
        EXPECT_FALSE(openByName(*fs, "FIRS"));
        EXPECT_FALSE(openByName(*fs, "first"));
        EXPECT_FALSE(openByName(*fs, "X\xA0Y"));
    }
}

namespace {

// A small disk whose sectors a test then breaks on purpose.
class D64Damage : public ::testing::Test {
protected:
    static constexpr Put kFiles[] = {
        {"a", "", 100, "A", " PRG ", true},
        {"b", "", 700, "B", " PRG ", true},
        {"c", "", 30, "C", " PRG ", true},
    };

    void SetUp() override {
        makeDisk(_dir, _dir / "d.d64", kFiles);
        _image = readFile(_dir / "d.d64");
    }

    uint8_t* sector(int t, int s) { return reinterpret_cast<uint8_t*>(&_image[kLayout1541.sectorIndex(t, s) * 256]); }
    uint8_t* header() { return sector(18, 0); }
    uint8_t* dirSector() { return sector(header()[0], header()[1]); }
    // The n-th sector of the chain of directory slot slot.
    uint8_t* fileSector(int slot, int n) {
        uint8_t* e = dirSector() + slot * 32;
        uint8_t* s = sector(e[3], e[4]);
        while (n-- > 0) s = sector(s[0], s[1]);
        return s;
    }
    void link(uint8_t* s, int t, int n) {
        s[0] = static_cast<uint8_t>(t);
        s[1] = static_cast<uint8_t>(n);
    }
    std::unique_ptr<FileSystemD64> enter() {
        writeFile(_dir / "d.d64", _image);
        return std::unique_ptr<FileSystemD64>(enterHostFile<FileSystemD64>(_dir / "d.d64"));
    }

    TempDir _dir;
    std::string _image;
};

}  // namespace

TEST_F(D64Damage, LastSectorLinkDecidesTheLength) {
    const std::pair<int, size_t> cases[] = {{255, 254}, {2, 1}, {1, 0}, {0, 0}, {11, 10}};
    for (auto [last, length] : cases) {
        link(fileSector(0, 0), 0, last);
        std::string want(reinterpret_cast<const char*>(fileSector(0, 0)) + 2, length);
        auto fs = enter();
        ASSERT_TRUE(fs);
        std::optional<std::string> got = openByName(*fs, "A");
        ASSERT_TRUE(got) << last;
        EXPECT_EQ(*got, want) << last;
    }
}

TEST_F(D64Damage, BrokenFileChainsGiveNoFile) {
    struct Case {
        const char* what;
        int track, sector;
    };
    const Case cases[] = {
        {"loop back to the first sector", -1, -1},
        {"track beyond the disk", 36, 0},
        {"sector beyond the track", 1, 21},
        {"sector beyond track 18", 18, 19},
    };
    for (const Case& c : cases) {
        SetUp();
        uint8_t* second = fileSector(1, 1);
        const uint8_t* entry = dirSector() + 32;
        if (c.track < 0) link(second, entry[3], entry[4]);
        else link(second, c.track, c.sector);
        auto fs = enter();
        ASSERT_TRUE(fs);
        EXPECT_FALSE(openByName(*fs, "B")) << c.what;
        EXPECT_EQ(openByName(*fs, "C"), testBytes(30, 2)) << c.what;
    }
}

TEST_F(D64Damage, DirectoryChainThatLoopsIsListedOnce) {
    link(dirSector(), header()[0], header()[1]);
    auto fs = enter();
    ASSERT_TRUE(fs);
    EXPECT_EQ(names(*fs), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(openByName(*fs, "MISSING"));
    EXPECT_EQ(openByName(*fs, "C"), testBytes(30, 2));
}

TEST_F(D64Damage, DirectoryLeavingTrack18EndsTheListingButNotTheSearch) {
    // A further directory sector on track 35 with an entry HIDDEN for the chain of A.
    uint8_t* extra = sector(35, 0);
    std::fill(extra, extra + 256, 0);
    std::copy(dirSector(), dirSector() + 32, extra);
    link(extra, 0, 255);
    std::copy_n("HIDDEN", 6, extra + 5);
    link(dirSector(), 35, 0);
    auto fs = enter();
    ASSERT_TRUE(fs);
    EXPECT_EQ(names(*fs), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(openByName(*fs, "HIDDEN"), testBytes(100, 0));

    link(dirSector(), 18, 19);  // a sector track 18 does not have
    fs = enter();
    EXPECT_EQ(names(*fs), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(openByName(*fs, "HIDDEN"));

    link(header(), 17, 0);  // the directory starts off track 18: nothing is listed
    fs = enter();
    EXPECT_TRUE(names(*fs).empty());
    EXPECT_EQ(fs->getDirList()->getBlocksFree(), static_cast<uint32_t>(664 - 1 - 3 - 1));
}

TEST(D64, EnteredThroughTheDriveAfterEveryOtherKindRefused) {
    TempDir root;
    makeDisk(root, root / "game.d64", kDisk);
    ASSERT_EQ(gzipFile(root / "game.d64", root / "packed.gz"), 0);
    DosHost host;
    host.map('C', root.path());
    MemoryConsole console;
    FileSystemFactory factory(host, console.file());
    Drive drive(&factory, 8);
    ASSERT_EQ(drive.chdir("C:"), 0);
    for (const char* name : {"GAME.D64", "PACKED.GZ"}) {
        LogCapture log;
        ASSERT_EQ(drive.chdir(name), 0) << name;
        EXPECT_STREQ(drive.getTitle(), "Disk Image (D64)");
        const std::string text = log.text();
        size_t ok = text.find("FileSystemD64::check(): ok... C:\\" + std::string(name) + "\n");
        ASSERT_NE(ok, std::string::npos) << text;
        size_t failed = 0;
        for (size_t at = 0; (at = text.find("::check(): failed!\n", at)) < ok; ++at) ++failed;
        EXPECT_EQ(failed, 8u) << text;
        std::unique_ptr<File> first(drive.open("FIR*"));
        ASSERT_TRUE(first && first->isOpen());
        EXPECT_EQ(readAllBytes(*first), testBytes(3000, 0));
        drive.chdir("..");
        ASSERT_STREQ(drive.getTitle(), "DOS Directory");
    }
}
