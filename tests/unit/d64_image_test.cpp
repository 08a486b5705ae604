#include "fs/d64_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>

#include "fs/d64.h"
#include "fs/disk_dir.h"
#include "fs_support.h"
#include "image_support.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes toBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A blank disk as cc1541 formats it.
Bytes blankDisk(const TempDir& dir) {
    EXPECT_EQ(run("cc1541 -q -n blank -i 'xy 2a' " + quote(dir / "blank.d64") + " >/dev/null"), 0);
    std::string image = readFile(dir / "blank.d64");
    EXPECT_EQ(image.size(), 174848u);
    return toBytes(image);
}

const uint8_t* sectorOf(const Bytes& image, int track, int sector) {
    return image.data() + static_cast<size_t>(kLayout1541.sectorIndex(track, sector)) * 256;
}

// The (track, sector) chain of the first block at (track, sector).
std::vector<std::pair<int, int>> chainFrom(const Bytes& image, int track, int sector) {
    std::vector<std::pair<int, int>> chain;
    while (track != 0 && chain.size() < 700) {
        chain.emplace_back(track, sector);
        const uint8_t* s = sectorOf(image, track, sector);
        track = s[0];
        sector = s[1];
    }
    return chain;
}

// Writes image to dir and gives what cbmconvert extracts from it, file name to bytes.
std::map<std::string, std::string> extracted(const TempDir& dir, const Bytes& image) {
    std::string out = dir / "out";
    run("rm -rf " + quote(out));
    makeDir(out);
    writeFile(dir / "disk.d64", image);
    EXPECT_EQ(run("cd " + quote(out) + " && cbmconvert -N -d " + quote(dir / "disk.d64") + " >/dev/null 2>&1"), 0);
    std::map<std::string, std::string> files;
    for (const std::string& name : dirNames(out)) files[name] = readFile(out + "/" + name);
    return files;
}

// cc1541's own listing of the image, and its verdict on the BAM and directory.
std::string cc1541Listing(const TempDir& dir, const Bytes& image) {
    writeFile(dir / "check.d64", image);
    std::string listing = dir / "listing.txt";
    EXPECT_EQ(run("cc1541 -V " + quote(dir / "check.d64") + " >" + quote(listing) + " 2>&1"), 0);
    return readFile(listing);
}

TEST(D64Image, SavedFilesReadBackWithTheFieldsTools) {
    TempDir dir;
    D64Image disk(blankDisk(dir));
    const std::pair<const char*, size_t> files[] = {{"EMPTY", 0}, {"ONE", 1}, {"BLOCK", 254}, {"BLOCKPLUS", 255}, {"BIG", 40000}};
    uint32_t used = 0;
    for (auto [name, size] : files) {
        ASSERT_EQ(disk.saveFile(name, D64Image::kPrg, toBytes(testBytes(size, static_cast<unsigned>(size))), false),
                  DriveStatus::kOk)
            << name;
        used += size == 0 ? 1 : static_cast<uint32_t>((size + 253) / 254);
    }
    ASSERT_EQ(disk.saveFile("NOTES", D64Image::kSeq, toBytes("HELLO\r"), false), DriveStatus::kOk);
    EXPECT_EQ(disk.blocksFree(), 664 - used - 1);

    std::map<std::string, std::string> got = extracted(dir, disk.bytes());
    for (auto [name, size] : files) {
        std::string host = name;
        for (char& c : host) c = static_cast<char>(std::tolower(c));
        EXPECT_EQ(got[host + ".prg"], testBytes(size, static_cast<unsigned>(size))) << name;
    }
    EXPECT_EQ(got["notes.seq"], "HELLO\r");

    std::string tool = cc1541Listing(dir, disk.bytes());
    EXPECT_NE(tool.find("CBM DOS validation passed"), std::string::npos) << tool;
    EXPECT_NE(tool.find("158  \"big\""), std::string::npos) << tool;
    EXPECT_NE(tool.find("2    \"blockplus\""), std::string::npos) << tool;
    EXPECT_NE(tool.find(std::to_string(664 - used - 1) + " blocks free."), std::string::npos) << tool;

    // And our own reader lists and loads what was written.
    writeFile(dir / "mine.d64", disk.bytes());
    std::unique_ptr<FileSystem> fs(enterHostFile<FileSystemD64>(dir / "mine.d64"));
    ASSERT_TRUE(fs);
    EXPECT_EQ(listing(*fs).size(), 6u);
    EXPECT_EQ(openByName(*fs, "BIG"), testBytes(40000, 40000));
}

TEST(D64Image, BlocksAreLaidOutAsA1541LaysThemOut) {
    TempDir dir;
    D64Image disk(blankDisk(dir));
    ASSERT_EQ(disk.saveFile("FIRST", D64Image::kPrg, Bytes(254 * 24), false), DriveStatus::kOk);
    ASSERT_EQ(disk.saveFile("SECOND", D64Image::kPrg, Bytes(254 * 2), false), DriveStatus::kOk);
    const Bytes& image = disk.bytes();
    const uint8_t* dir1 = sectorOf(image, 18, 1);
    // The first file starts next to the directory, every tenth sector after it, one back
    // at each wrap, and fills track 17 before it moves outward to track 16, where the
    // interleave goes on from the last sector.
    std::vector<std::pair<int, int>> first = chainFrom(image, dir1[3], dir1[4]);
    std::vector<std::pair<int, int>> want = {{17, 0},  {17, 10}, {17, 20}, {17, 8},  {17, 18}, {17, 6},
                                             {17, 16}, {17, 4},  {17, 14}, {17, 2},  {17, 12}, {17, 1},
                                             {17, 11}, {17, 3},  {17, 13}, {17, 5},  {17, 15}, {17, 7},
                                             {17, 17}, {17, 9},  {17, 19}, {16, 7},  {16, 17}, {16, 5}};
    EXPECT_EQ(first, want);
    std::vector<std::pair<int, int>> second = chainFrom(image, dir1[32 + 3], dir1[32 + 4]);
    // A new file starts on the nearest track with room, above the directory now.
    EXPECT_EQ(second, (std::vector<std::pair<int, int>>{{19, 0}, {19, 10}}));
    // The BAM counts what is used.
    EXPECT_EQ(sectorOf(image, 18, 0)[4 * 17], 0);
    EXPECT_EQ(sectorOf(image, 18, 0)[4 * 16], 21 - 3);
    EXPECT_EQ(sectorOf(image, 18, 0)[4 * 19], 19 - 2);
}

TEST(D64Image, TheDirectoryGrowsOnTrack18) {
    TempDir dir;
    D64Image disk(blankDisk(dir));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(disk.saveFile("F" + std::to_string(i), D64Image::kPrg, Bytes(3, 1), false), DriveStatus::kOk) << i;
    const Bytes& image = disk.bytes();
    // 18/1, then 18/4 and 18/7, as a 1541's directory interleave of 3 puts them.
    EXPECT_EQ(sectorOf(image, 18, 1)[0], 18);
    EXPECT_EQ(sectorOf(image, 18, 1)[1], 4);
    EXPECT_EQ(sectorOf(image, 18, 4)[1], 7);
    EXPECT_EQ(sectorOf(image, 18, 7)[0], 0);
    EXPECT_EQ(extracted(dir, image).size(), 20u);
    EXPECT_NE(cc1541Listing(dir, image).find("CBM DOS validation passed"), std::string::npos);
}

TEST(D64Image, AFullDiskTakesNothing) {
    TempDir dir;
    D64Image disk(blankDisk(dir));
    ASSERT_EQ(disk.saveFile("HUGE", D64Image::kPrg, Bytes(254 * 600), false), DriveStatus::kOk);
    Bytes before = disk.bytes();
    EXPECT_EQ(disk.saveFile("TOOBIG", D64Image::kPrg, Bytes(254 * 64 + 1), false), DriveStatus::kDiskFull);
    EXPECT_EQ(disk.bytes(), before);
    ASSERT_EQ(disk.saveFile("FITS", D64Image::kPrg, Bytes(254 * 64), false), DriveStatus::kOk);
    EXPECT_EQ(disk.blocksFree(), 0u);
    before = disk.bytes();
    EXPECT_EQ(disk.saveFile("ONEMORE", D64Image::kPrg, Bytes(1), false), DriveStatus::kDiskFull);
    EXPECT_EQ(disk.bytes(), before);
    EXPECT_NE(cc1541Listing(dir, before).find("CBM DOS validation passed"), std::string::npos);
}

TEST(D64Image, ReplaceScratchAndRenameKeepTheBamTrue) {
    TempDir dir;
    D64Image disk(blankDisk(dir));
    ASSERT_EQ(disk.saveFile("GAME", D64Image::kPrg, toBytes(testBytes(2000, 1)), false), DriveStatus::kOk);
    ASSERT_EQ(disk.saveFile("GAME2", D64Image::kPrg, toBytes(testBytes(300, 2)), false), DriveStatus::kOk);
    ASSERT_EQ(disk.saveFile("TEXT", D64Image::kSeq, toBytes("abc"), false), DriveStatus::kOk);
    Bytes before = disk.bytes();

    EXPECT_EQ(disk.saveFile("GAME", D64Image::kPrg, toBytes("new"), false), DriveStatus::kFileExists);
    EXPECT_EQ(disk.saveFile("SEVENTEEN-CHARS-X", D64Image::kPrg, toBytes("x"), false), DriveStatus::kBadName);
    EXPECT_EQ(disk.saveFile("", D64Image::kPrg, toBytes("x"), false), DriveStatus::kBadName);
    EXPECT_EQ(disk.rename("GAME", "TEXT"), DriveStatus::kFileExists);
    EXPECT_EQ(disk.rename("NONE", "OTHER"), DriveStatus::kFileNotFound);
    EXPECT_EQ(disk.bytes(), before);

    ASSERT_EQ(disk.saveFile("GAME", D64Image::kPrg, toBytes(testBytes(600, 3)), true), DriveStatus::kOk);
    EXPECT_EQ(disk.blocksFree(), 664u - 3 - 2 - 1);
    ASSERT_EQ(disk.rename("GAME2", "RENAMED"), DriveStatus::kOk);
    EXPECT_TRUE(disk.exists("RENAMED"));
    EXPECT_FALSE(disk.exists("GAME2"));
    std::map<std::string, std::string> got = extracted(dir, disk.bytes());
    EXPECT_EQ(got["game.prg"], testBytes(600, 3));
    EXPECT_EQ(got["renamed.prg"], testBytes(300, 2));

    EXPECT_EQ(disk.scratch([](const std::string& name) { return name.rfind("GAME", 0) == 0 || name == "TEXT"; }), 2);
    EXPECT_EQ(disk.blocksFree(), 664u - 2);
    EXPECT_EQ(extracted(dir, disk.bytes()).size(), 1u);
    EXPECT_NE(cc1541Listing(dir, disk.bytes()).find("CBM DOS validation passed"), std::string::npos);
}

TEST(D64Image, LockedFilesAreNeitherScratchedNorReplaced) {
    TempDir dir;
    std::string data = dir / "data";
    writeFile(data, "locked data");
    ASSERT_EQ(run("cc1541 -q -n blank -P -f keep -w " + quote(data) + " " + quote(dir / "locked.d64") + " >/dev/null"), 0);
    D64Image disk(toBytes(readFile(dir / "locked.d64")));
    Bytes before = disk.bytes();
    EXPECT_EQ(disk.scratch([](const std::string&) { return true; }), 0);
    EXPECT_EQ(disk.saveFile("KEEP", D64Image::kPrg, toBytes("x"), true), DriveStatus::kFileExists);
    EXPECT_EQ(disk.bytes(), before);
}

}  // namespace

namespace {

// Marks (track, sector) free in the image's BAM, its track's count kept in step.
void markFree(Bytes& image, int track, int sector) {
    uint8_t* entry = image.data() + static_cast<size_t>(kLayout1541.sectorIndex(18, 0)) * 256 + 4 * track;
    if (!(entry[1 + sector / 8] & (1 << (sector % 8)))) ++entry[0];
    entry[1 + sector / 8] = static_cast<uint8_t>(entry[1 + sector / 8] | (1 << (sector % 8)));
}

}  // namespace

// A BAM that marks free what the directory or a file uses is found, whichever user it is;
// blocks the BAM holds for no file are no fault.
TEST(D64Image, ABamThatFreesUsedBlocksIsFound) {
    TempDir dir;
    D64Image sound(blankDisk(dir));
    ASSERT_EQ(sound.saveFile("GAME", D64Image::kPrg, toBytes(testBytes(2000, 1)), false), DriveStatus::kOk);
    ASSERT_EQ(sound.saveFile("GONE", D64Image::kPrg, toBytes(testBytes(300, 2)), false), DriveStatus::kOk);
    for (int i = 0; i < 9; ++i)  // a second directory sector
        ASSERT_EQ(sound.saveFile("F" + std::to_string(i), D64Image::kSeq, toBytes("x"), false), DriveStatus::kOk);
    const uint8_t* header = sectorOf(sound.bytes(), 18, 0);
    std::vector<std::pair<int, int>> dirChain = chainFrom(sound.bytes(), header[0], header[1]);
    ASSERT_EQ(dirChain.size(), 2u);
    const uint8_t* firstEntry = sectorOf(sound.bytes(), 18, 1) + 2;
    std::vector<std::pair<int, int>> game = chainFrom(sound.bytes(), firstEntry[1], firstEntry[2]);
    ASSERT_EQ(game.size(), 8u);
    int track, sector;
    std::string user;
    EXPECT_FALSE(sound.freeInUse(track, sector, user));
    // A scratched file's blocks are free and its entry's link stays: no fault either.
    D64Image scratched(sound.bytes());
    ASSERT_EQ(scratched.scratch([](const std::string& n) { return n == "GONE"; }), 1);
    EXPECT_FALSE(scratched.freeInUse(track, sector, user));

    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        int track, sector;
        std::string user;
    } cases[] = {
        {"first directory sector", [](Bytes& b) { markFree(b, 18, 1); }, 18, 1, "the directory"},
        {"second directory sector", [&](Bytes& b) { markFree(b, dirChain[1].first, dirChain[1].second); },
         dirChain[1].first, dirChain[1].second, "the directory"},
        {"header", [](Bytes& b) { markFree(b, 18, 0); }, 18, 0, "the directory"},
        {"a file's fifth block", [&](Bytes& b) { markFree(b, game[4].first, game[4].second); }, game[4].first,
         game[4].second, "GAME"},
        {"every sector",
         [](Bytes& b) {
             for (int t = 1; t <= 35; ++t)
                 for (int s = 0; s < kLayout1541.sectorsPerTrack(t); ++s) markFree(b, t, s);
         },
         18, 0, "the directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = sound.bytes();
        c.damage(bytes);
        D64Image damaged(bytes);
        ASSERT_TRUE(damaged.freeInUse(track, sector, user));
        EXPECT_EQ(std::make_pair(track, sector), std::make_pair(c.track, c.sector));
        EXPECT_EQ(user, c.user);
    }
    // A block held with no file using it (a loader's own sectors) is no fault.
    Bytes held = sound.bytes();
    uint8_t* entry = held.data() + static_cast<size_t>(kLayout1541.sectorIndex(18, 0)) * 256 + 4 * 30;
    entry[1] = static_cast<uint8_t>(entry[1] & ~1);
    --entry[0];
    EXPECT_FALSE(D64Image(held).freeInUse(track, sector, user));
}
