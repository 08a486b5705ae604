// Every kind of disk image: which sizes are taken for which kind, what cc1541 puts on each
// kind as listed and loaded (plain and gzip'd), what error bytes make unreadable, and what a
// damaged chain gives.
#include <gtest/gtest.h>

#include <memory>

#include "disk_support.h"
#include "fs/d64.h"
#include "fs/d71.h"
#include "fs/d81.h"
#include "image_support.h"
#include "test_support.h"

namespace {

// The check of the kind whose layout is given, offered path.
std::unique_ptr<FileSystem> enter(const DiskLayout& layout, const std::string& path) {
    if (&layout == &kLayout1571) return std::unique_ptr<FileSystem>(enterHostFile<FileSystemD71>(path));
    if (&layout == &kLayout1581) return std::unique_ptr<FileSystem>(enterHostFile<FileSystemD81>(path));
    return std::unique_ptr<FileSystem>(enterHostFile<FileSystemD64>(path));
}

std::vector<DiskFile> filesFor(const DiskFormat& format) {
    return {{"first", 3000, 1}, {"big", format.bigFile, 2}, {"notes", 40, 3, "SEQ"}, {"one", 1, 4}, {"last", 254, 5}};
}

}  // namespace

TEST(DiskImage, EachKindIsTakenOnItsSizeAlone) {
    TempDir dir;
    struct Case {
        long size;
        const char* taker;  // the check that takes it, or "" for none
    };
    const Case cases[] = {
        {174848, "D64"}, {175531, "D64"}, {196608, "D64"}, {197376, "D64"}, {349696, "D71"}, {351062, "D71"},
        {819200, "D81"}, {822400, "D81"}, {174847, ""},    {174849, ""},    {175530, ""},    {196609, ""},
        {349695, ""},    {351063, ""},    {819199, ""},    {822401, ""},    {0, ""},
    };
    const std::pair<const char*, FileSystemCheck> checks[] = {
        {"D64", FileSystemD64::check}, {"D71", FileSystemD71::check}, {"D81", FileSystemD81::check}};
    for (const Case& c : cases) {
        writeFile(dir / "img", std::string(static_cast<size_t>(c.size), '\0'));
        for (auto [kind, check] : checks) {
            LogCapture log;
            std::unique_ptr<File> file = openHostFile(dir / "img");
            std::unique_ptr<FileSystem> fs = check(file);
            bool taken = std::string(kind) == c.taker;
            EXPECT_EQ(fs != nullptr, taken) << kind << " " << c.size;
            EXPECT_NE(log.text().find(std::string("FileSystem") + kind + (taken ? "::check(): ok... " : "::check(): failed!\n")),
                      std::string::npos);
            if (fs) {
                EXPECT_EQ(fs->getDirList()->getCount(), 0) << kind << " " << c.size;  // nothing on it
            }
        }
    }
    for (auto [kind, check] : checks) {
        std::unique_ptr<File> directory = openHostFile(dir.path());
        EXPECT_EQ(check(directory), nullptr) << kind;
    }
}

TEST(DiskImage, ListsAndLoadsWhatCc1541PutOnEachKindPlainAndGzipped) {
    for (const DiskFormat& format : diskFormats()) {
        TempDir dir;
        std::string image = dir / (std::string("disk.") + format.extension);
        std::vector<DiskFile> files = filesFor(format);
        ASSERT_TRUE(makeDiskImage(format, image, files)) << format.what;
        ASSERT_EQ(readFile(image).size(), static_cast<size_t>(format.layout.imageSize())) << format.what;
        ASSERT_EQ(gzipFile(image, dir / "disk.gz"), 0);
        uint32_t used = 0;
        std::vector<Listed> want;
        for (const DiskFile& f : files) {
            used += static_cast<uint32_t>(f.blocks());
            std::string name = f.name;
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            want.push_back({name, std::string(" ") + f.type + " ", f.blocks()});
        }
        for (const std::string& path : {image, dir / "disk.gz"}) {
            std::unique_ptr<FileSystem> fs = enter(format.layout, path);
            ASSERT_TRUE(fs) << format.what << " " << path;
            EXPECT_STREQ(fs->getTitle(), format.title);
            // cc1541 writes the ID text as given, DOS type included, on every kind.
            EXPECT_EQ(fs->getDirList()->getHeader(), "GAMES" + std::string(11, '\xA0'));
            EXPECT_EQ(fs->getDirList()->getHeaderId(), "XY 2A");
            EXPECT_EQ(fs->getDirList()->getBlocksFree(), format.emptyBlocksFree - used) << format.what;
            EXPECT_EQ(listing(*fs), want) << format.what;
            // Each file opens as the type it is listed with, and as no other.
            for (size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(openListed(*fs, want[i].name), files[i].bytes()) << format.what << " " << want[i].name;
                if (std::string(files[i].type) != "PRG") {
                    EXPECT_FALSE(openByName(*fs, want[i].name)) << format.what << " " << want[i].name;
                }
            }
        }
    }
}

namespace {

// A disk of each kind whose bytes a test then breaks on purpose.
class DiskDamage : public ::testing::TestWithParam<DiskFormat> {
protected:
    void SetUp() override {
        image = _dir / (std::string("d.") + GetParam().extension);
        ASSERT_TRUE(makeDiskImage(GetParam(), image, {{"a", 100, 10}, {"b", 2000, 11}, {"c", 30, 12}}));
        disk.bytes = readFile(image);
    }
    std::unique_ptr<FileSystem> enterDisk() {
        writeFile(image, disk.bytes);
        return enter(GetParam().layout, image);
    }
    void link(std::pair<int, int> at, int track, int sector) {
        disk.sector(at.first, at.second)[0] = static_cast<uint8_t>(track);
        disk.sector(at.first, at.second)[1] = static_cast<uint8_t>(sector);
    }

    TempDir _dir;
    std::string image;
    DiskBytes disk{GetParam().layout, ""};
};

std::string formatName(const ::testing::TestParamInfo<DiskFormat>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, DiskDamage, ::testing::ValuesIn(diskFormats()), formatName);

TEST_P(DiskDamage, ErrorBytesMakeTheirSectorsUnreadable) {
    const DiskLayout& layout = GetParam().layout;
    const std::string original = disk.bytes;
    // 01 is "no error", and 00 is what several imaging tools write for the same; every other
    // code is a read error of the original disk.
    const std::pair<uint8_t, bool> codes[] = {{0x01, true}, {0x00, true},  {0x02, false},
                                              {0x05, false}, {0x0B, false}, {0xFF, false}};
    for (auto [code, readable] : codes) {
        disk.bytes = original;
        std::pair<int, int> middle = disk.chain("B")[3];
        disk.addErrorBytes();
        disk.setError(middle.first, middle.second, code);
        auto fs = enterDisk();
        ASSERT_TRUE(fs) << int(code);
        EXPECT_EQ(names(*fs), (std::vector<std::string>{"A", "B", "C"})) << int(code);
        if (readable) {
            EXPECT_EQ(openByName(*fs, "B"), testBytes(2000, 11)) << int(code);
        } else {
            EXPECT_FALSE(openByName(*fs, "B")) << int(code);  // never served with a hole
        }
        EXPECT_EQ(openByName(*fs, "C"), testBytes(30, 12)) << int(code);
    }

    // An unreadable directory sector ends the listing; an unreadable header leaves it empty.
    disk.bytes = original;
    disk.addErrorBytes();
    disk.setError(disk.header()[0], disk.header()[1], 0x05);
    auto fs = enterDisk();
    ASSERT_TRUE(fs);
    EXPECT_TRUE(names(*fs).empty());
    EXPECT_NE(fs->getDirList()->getHeader(), std::string());
    disk.setError(layout.dirTrack(), 0, 0x02);
    fs = enterDisk();
    ASSERT_TRUE(fs);
    EXPECT_STREQ(fs->getDirList()->getHeader(), "");
    EXPECT_EQ(fs->getDirList()->getBlocksFree(), 0u);
    EXPECT_FALSE(openByName(*fs, "C"));
}

TEST_P(DiskDamage, BrokenChainsGiveNoFileAndLoopsAreCutOff) {
    const DiskLayout& layout = GetParam().layout;
    const std::string original = disk.bytes;
    struct Case {
        const char* what;
        int track, sector;  // where the second sector of B's chain then leads; -1: its first
    };
    const Case cases[] = {
        {"loop back to the first sector", -1, -1},
        {"track beyond the disk", layout.tracks() + 1, 0},
        {"sector beyond the track", 1, layout.sectorsPerTrack(1)},
        {"sector beyond the last track", layout.tracks(), layout.sectorsPerTrack(layout.tracks())},
    };
    for (const Case& c : cases) {
        disk.bytes = original;
        std::vector<std::pair<int, int>> chain = disk.chain("B");
        if (c.track < 0) link(chain[1], chain[0].first, chain[0].second);
        else link(chain[1], c.track, c.sector);
        auto fs = enterDisk();
        ASSERT_TRUE(fs);
        EXPECT_FALSE(openByName(*fs, "B")) << c.what;
        EXPECT_EQ(openByName(*fs, "C"), testBytes(30, 12)) << c.what;
    }

    disk.bytes = original;
    uint8_t* first = disk.sector(disk.header()[0], disk.header()[1]);
    first[0] = disk.header()[0];
    first[1] = disk.header()[1];  // the directory's first sector leads back to itself
    auto fs = enterDisk();
    ASSERT_TRUE(fs);
    EXPECT_EQ(names(*fs), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(openByName(*fs, "MISSING"));

    disk.bytes = original;
    disk.bytes.pop_back();  // one byte short: no kind takes it
    writeFile(image, disk.bytes);
    LogCapture log;
    EXPECT_FALSE(enter(layout, image));
}
