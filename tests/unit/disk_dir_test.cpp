#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "fs/disk_dir.h"
#include "fs/dir_list.h"

namespace {

// A disk held as a map of sectors, so that a test writes only the sectors it needs.
struct SectorMap {
    std::map<std::pair<int, int>, std::vector<uint8_t>> sectors;
    int reads = 0;

    std::vector<uint8_t>& at(int t, int s) {
        auto& v = sectors[{t, s}];
        v.resize(DiskLayout::kSectorSize, 0);
        return v;
    }
    DiskSectorReader reader() {
        return [this](int t, int s, uint8_t* buf) {
            ++reads;
            auto it = sectors.find({t, s});
            if (it == sectors.end()) return false;
            std::memcpy(buf, it->second.data(), DiskLayout::kSectorSize);
            return true;
        };
    }
    void entry(int t, int s, int slot, uint8_t type, const char* name, uint16_t blocks) {
        uint8_t* e = at(t, s).data() + slot * kDirEntrySize;
        e[kDirEntryType] = type;
        std::memset(e + kDirEntryName, 0xA0, kDirNameLength);
        std::memcpy(e + kDirEntryName, name, std::strlen(name));
        e[kDirEntryBlocks] = blocks & 0xFF;
        e[kDirEntryBlocks + 1] = blocks >> 8;
    }
    void link(int t, int s, int toTrack, int toSector) {
        at(t, s)[0] = static_cast<uint8_t>(toTrack);
        at(t, s)[1] = static_cast<uint8_t>(toSector);
    }
};

std::vector<std::string> names(const DirList& list) {
    std::vector<std::string> out;
    for (DirEntry* e = list.first(); e; e = list.next(e)) out.push_back(e->getName());
    return out;
}

}  // namespace

TEST(DiskLayout, ZoneTableAndOffsets) {
    struct Case {
        const DiskLayout& layout;
        int track, sectors, firstIndex;
    };
    const Case cases[] = {
        {kLayout1541, 0, 0, -1},          {kLayout1541, 1, 21, 0},          {kLayout1541, 17, 21, 336},
        {kLayout1541, 18, 19, 357},       {kLayout1541, 24, 19, 471},       {kLayout1541, 25, 18, 490},
        {kLayout1541, 30, 18, 580},       {kLayout1541, 31, 17, 598},       {kLayout1541, 35, 17, 666},
        {kLayout1541, 36, 0, -1},         {kLayout1541Extended, 35, 17, 666}, {kLayout1541Extended, 36, 17, 683},
        {kLayout1541Extended, 40, 17, 751}, {kLayout1541Extended, 41, 0, -1}, {kLayout1571, 35, 17, 666},
        {kLayout1571, 36, 21, 683},       {kLayout1571, 53, 19, 1040},      {kLayout1571, 70, 17, 1349},
        {kLayout1571, 71, 0, -1},         {kLayout1581, 1, 40, 0},          {kLayout1581, 40, 40, 1560},
        {kLayout1581, 80, 40, 3160},      {kLayout1581, 81, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.layout.sectorsPerTrack(c.track), c.sectors) << c.layout.tracks() << "/" << c.track;
        EXPECT_EQ(c.layout.sectorIndex(c.track, 0), c.firstIndex) << c.layout.tracks() << "/" << c.track;
        EXPECT_EQ(c.layout.sectorIndex(c.track, c.sectors), -1) << c.layout.tracks() << "/" << c.track;
    }
    EXPECT_EQ(kLayout1541.sectorIndex(18, 0) * DiskLayout::kSectorSize, 91392);
    EXPECT_EQ(kLayout1541.sectorIndex(1, -1), -1);
    EXPECT_EQ(kLayout1541.sectors(), 683);
    EXPECT_EQ(kLayout1541Extended.sectors(), 768);
    EXPECT_EQ(kLayout1571.sectors(), 1366);
    EXPECT_EQ(kLayout1581.sectors(), 3200);
}

TEST(DiskLayout, EachFamilysDiskFromItsTable) {
    struct Case {
        const char* what;
        const DiskLayout& layout;
        int tracks, sectors, dirTrack;
        int headerOffset;  // of the directory's header sector in the image
        int interleave, dirInterleave;
    };
    const Case cases[] = {
        {"1541", kLayout1541, 35, 683, 18, 0x16500, 10, 3},
        {"1541, 40 tracks", kLayout1541Extended, 40, 768, 18, 0x16500, 10, 3},
        {"1571", kLayout1571, 70, 1366, 18, 0x16500, 6, 3},
        {"1581", kLayout1581, 80, 3200, 40, 0x61800, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.layout.tracks(), c.tracks) << c.what;
        EXPECT_EQ(c.layout.sectors(), c.sectors) << c.what;
        EXPECT_EQ(c.layout.dirTrack(), c.dirTrack) << c.what;
        EXPECT_EQ(c.layout.sectorIndex(c.dirTrack, 0) * DiskLayout::kSectorSize, c.headerOffset) << c.what;
        EXPECT_EQ(c.layout.geometry().interleave, c.interleave) << c.what;
        EXPECT_EQ(c.layout.geometry().dirInterleave, c.dirInterleave) << c.what;
        EXPECT_EQ(c.layout.imageSize(), c.sectors * 256) << c.what;
    }
    // The 1571's second side starts over at 21 sectors; its map sector, 53/0, is the second
    // side's track 18.
    EXPECT_EQ(kLayout1571.sectorIndex(53, 0) * DiskLayout::kSectorSize, 0x41000);
    EXPECT_EQ(kLayout1571.sectorIndex(53, 0) - kLayout1571.sectorIndex(36, 0), kLayout1571.sectorIndex(18, 0));
    // The last sector of each disk is the image's last 256 bytes.
    EXPECT_EQ(kLayout1541.sectorIndex(35, 16), 682);
    EXPECT_EQ(kLayout1541Extended.sectorIndex(40, 16), 767);
    EXPECT_EQ(kLayout1571.sectorIndex(70, 16), 1365);
    EXPECT_EQ(kLayout1581.sectorIndex(80, 39), 3199);
}

TEST(DiskBlocks, SizesCountTheLastBlockBegun) {
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0}, {1, 1}, {253, 1}, {254, 1}, {255, 2}, {508, 2}, {509, 3}, {-1, 0}, {-254, 0}, {-2049, -7},
    };
    for (auto [bytes, blocks] : cases) EXPECT_EQ(util_blocksOf(bytes), blocks) << bytes;
}

TEST(DiskDirectory, TypeTexts) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0x82, " PRG "}, {0xC2, " PRG<"}, {0x02, "*PRG "}, {0x81, " SEQ "}, {0x80, " DEL "},
        {0x83, " USR "}, {0x84, " REL "}, {0x85, " ??? "}, {0x8F, " ??? "}, {0x44, "*REL<"},
    };
    for (auto [type, text] : cases) EXPECT_EQ(util_diskTypeText(kLayout1541, type), text) << int(type);
    EXPECT_TRUE(util_diskEntryPresent(0x80));
    EXPECT_TRUE(util_diskEntryPresent(0x01));
    EXPECT_FALSE(util_diskEntryPresent(0x00));
    EXPECT_FALSE(util_diskEntryPresent(0x70));
}

TEST(DiskDirectory, HeaderTextAndBlocksFree) {
    uint8_t h[DiskLayout::kSectorSize] = {};
    std::memset(h + 0x90, 0xA0, 16);
    std::memcpy(h + 0x90, "GAMES", 5);
    std::memcpy(h + 0xA2, "ID\xA0" "2A", 5);
    for (int t = 1; t <= 35; ++t) h[4 * t] = static_cast<uint8_t>(t);
    EXPECT_EQ(util_diskHeaderText(kLayout1541, h), "GAMES" + std::string(11, '\xA0'));
    EXPECT_EQ(util_diskHeaderId(kLayout1541, h), "ID 2A");
    EXPECT_EQ(util_diskBlocksFree(kLayout1541, util_diskRootArea(kLayout1541), h, nullptr), 35u * 36 / 2 - 18);
    h[0xA3] = 0;  // a zero byte ends the text
    EXPECT_EQ(util_diskHeaderId(kLayout1541, h), "I");
    h[0x92] = 0;
    EXPECT_EQ(util_diskHeaderText(kLayout1541, h), "GA");
}

TEST(DiskDirectory, The1581NamesPartitionsAndKeepsItsHeaderElsewhere) {
    EXPECT_EQ(util_diskTypeText(kLayout1581, 0x85), " CBM ");
    EXPECT_EQ(util_diskTypeText(kLayout1581, 0x86), " ??? ");
    EXPECT_EQ(util_diskTypeText(kLayout1571, 0x85), " ??? ");
    uint8_t h[DiskLayout::kSectorSize] = {};
    std::memset(h + 0x04, 0xA0, 16);
    std::memcpy(h + 0x04, "TOOLS", 5);
    std::memcpy(h + 0x16, "T1\xA0" "3D", 5);
    EXPECT_EQ(util_diskHeaderText(kLayout1581, h), "TOOLS" + std::string(11, '\xA0'));
    EXPECT_EQ(util_diskHeaderId(kLayout1581, h), "T1 3D");
}

namespace {

// One track's entry of a 1541-style map: count, then the bitmap of its free sectors.
void mapEntry(uint8_t* at, int freeSectors) {
    uint32_t bits = (1u << freeSectors) - 1;
    at[0] = static_cast<uint8_t>(freeSectors);
    at[1] = bits & 0xFF;
    at[2] = (bits >> 8) & 0xFF;
    at[3] = (bits >> 16) & 0xFF;
}

}  // namespace

TEST(DiskDirectory, FortyTrackBlocksFreeFromEitherExtensionWhenItsMapIsSound) {
    struct Case {
        const char* what;
        int dolphin, speed;  // free sectors per extra track in each map; -1: no map there
        bool garbleDolphin;
        uint32_t extra;
    };
    const Case cases[] = {
        {"no extension", -1, -1, false, 0},
        {"SpeedDOS", -1, 17, false, 85},
        {"DolphinDOS", 3, -1, false, 15},
        {"DolphinDOS wins over SpeedDOS", 2, 17, false, 10},
        {"an empty DolphinDOS map leaves SpeedDOS's", 0, 5, false, 25},
        {"text where DolphinDOS keeps its map", -1, 4, true, 20},
    };
    for (const Case& c : cases) {
        uint8_t h[DiskLayout::kSectorSize] = {};
        for (int t = 1; t <= 35; ++t) h[4 * t] = 1;
        for (int i = 0; i < 5; ++i) {
            if (c.dolphin >= 0) mapEntry(h + 0xAC + 4 * i, c.dolphin);
            if (c.speed >= 0) mapEntry(h + 0xC0 + 4 * i, c.speed);
        }
        if (c.garbleDolphin) std::memcpy(h + 0xAD, "GEOS format V1.0", 16);
        EXPECT_EQ(util_diskBlocksFree(kLayout1541Extended, util_diskRootArea(kLayout1541Extended), h, nullptr),
                  34 + c.extra)
            << c.what;
        EXPECT_EQ(util_diskBlocksFree(kLayout1541, util_diskRootArea(kLayout1541), h, nullptr), 34u) << c.what;
    }
}

TEST(DiskDirectory, FortyTrackMapSoundForSomeTracksOnlyCountsNone) {
    uint8_t h[DiskLayout::kSectorSize] = {};
    for (int t = 1; t <= 35; ++t) h[4 * t] = 1;
    for (int i = 0; i < 5; ++i) mapEntry(h + 0xC0 + 4 * i, 4);
    h[0xC0 + 4 * 3] = 5;  // track 39's count disagrees with its bitmap
    EXPECT_EQ(util_diskBlocksFree(kLayout1541Extended, util_diskRootArea(kLayout1541Extended), h, nullptr), 34u);
    h[0xC0 + 4 * 3] = 4;
    h[0xC0 + 4 * 3 + 3] = 0x02;  // a free bit past the track's 17 sectors
    EXPECT_EQ(util_diskBlocksFree(kLayout1541Extended, util_diskRootArea(kLayout1541Extended), h, nullptr), 34u);
    h[0xC0 + 4 * 3 + 3] = 0;
    EXPECT_EQ(util_diskBlocksFree(kLayout1541Extended, util_diskRootArea(kLayout1541Extended), h, nullptr), 34u + 20);
}

TEST(DiskDirectory, SecondSideOfA1571CountsFromTheMapOnTrack53) {
    SectorMap disk;
    uint8_t* h = disk.at(18, 0).data();
    for (int t = 1; t <= 35; ++t) h[4 * t] = 2;
    h[3] = 0x80;
    uint8_t* map = disk.at(53, 0).data();
    for (int t = 36; t <= 70; ++t) {
        uint8_t entry[4];
        mapEntry(entry, t == 40 ? 21 : 3);
        std::memcpy(map + 3 * (t - 36), entry + 1, 3);
    }
    std::memset(map + 3 * (53 - 36), 0xFF, 3);  // track 53 holds the map itself: not counted
    std::memset(h + 0xDD, 9, 35);               // the header's own counts are not what decides
    DiskArea root = util_diskRootArea(kLayout1571);
    EXPECT_EQ(util_diskBlocksFree(kLayout1571, root, h, disk.reader()), 34u * 2 + 33 * 3 + 21);
    h[3] = 0;  // a single-sided disk in a double-sided image
    EXPECT_EQ(util_diskBlocksFree(kLayout1571, root, h, disk.reader()), 34u * 2);
    h[3] = 0x80;
    disk.sectors.erase({53, 0});
    EXPECT_EQ(util_diskBlocksFree(kLayout1571, root, h, disk.reader()), 34u * 2);
}

TEST(DiskDirectory, The1581CountsItsTwoMapSectorsForTheAreaListed) {
    SectorMap disk;
    for (int t = 1; t <= 80; ++t) disk.at(40, t <= 40 ? 1 : 2)[0x10 + 6 * ((t - 1) % 40)] = 40;
    for (int t = 10; t <= 12; ++t) disk.at(10, 1)[0x10 + 6 * (t - 1)] = static_cast<uint8_t>(t);
    uint8_t header[DiskLayout::kSectorSize] = {};
    EXPECT_EQ(util_diskBlocksFree(kLayout1581, util_diskRootArea(kLayout1581), header, disk.reader()), 79u * 40);
    EXPECT_EQ(util_diskBlocksFree(kLayout1581, {10, 10, 12}, header, disk.reader()), 11u + 12);
    disk.sectors.erase({40, 2});
    EXPECT_EQ(util_diskBlocksFree(kLayout1581, util_diskRootArea(kLayout1581), header, disk.reader()), 39u * 40);
}

TEST(DiskDirectory, ListingFollowsTrack18AndStops) {
    SectorMap disk;
    disk.link(18, 0, 18, 1);
    std::memcpy(disk.at(18, 0).data() + 0x90, "DISK", 4);
    disk.at(18, 0)[4] = 7;
    disk.entry(18, 1, 0, 0x82, "ONE", 3);
    disk.entry(18, 1, 1, 0x00, "EMPTY", 1);
    disk.entry(18, 1, 7, 0xC1, "SIXTEEN CHARS...", 300);
    disk.link(18, 1, 18, 4);
    disk.entry(18, 4, 0, 0x02, "OPEN", 0);
    disk.link(18, 4, 19, 0);  // leaves track 18: the listing stops here
    disk.entry(19, 0, 0, 0x82, "OFFTRACK", 1);

    DirList list;
    util_diskListDirectory(kLayout1541, util_diskRootArea(kLayout1541), disk.reader(), &list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"ONE", "SIXTEEN CHARS...", "OPEN"}));
    EXPECT_EQ(list.getBlocksFree(), 7u);
    EXPECT_EQ(std::string(list.getHeader()).substr(0, 4), "DISK");
    EXPECT_EQ(list.first()->getBlocks(), 3);
    EXPECT_STREQ(list.next(list.first())->getType(), " SEQ<");
    EXPECT_EQ(list.next(list.first())->getBlocks(), 300);
}

TEST(DiskDirectory, WalkCutsOffLoopsAndBadLinks) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> links;  // from track, sector -> to track, sector
        bool onlyDirTrack;
        int sectors;
    };
    const Case cases[] = {
        {"loop of two", {{18, 0, 18, 1}, {18, 1, 18, 2}, {18, 2, 18, 1}}, true, 2},
        {"self loop", {{18, 0, 18, 1}, {18, 1, 18, 1}}, true, 1},
        {"back to the header", {{18, 0, 18, 1}, {18, 1, 18, 0}}, true, 1},
        {"sector beyond the track", {{18, 0, 18, 1}, {18, 1, 18, 19}}, true, 1},
        {"track beyond the disk", {{18, 0, 36, 0}}, false, 0},
        {"loop through track 19", {{18, 0, 18, 1}, {18, 1, 19, 3}, {19, 3, 18, 1}}, false, 2},
        {"missing sector", {{18, 0, 18, 1}, {18, 1, 18, 5}}, true, 1},
    };
    for (const Case& c : cases) {
        SectorMap disk;
        for (auto [t, s, tt, ts] : c.links) disk.link(t, s, tt, ts);
        disk.sectors.erase({18, 5});
        int slots = 0;
        int visited = util_diskWalkDirectory(kLayout1541, util_diskRootArea(kLayout1541), disk.reader(), disk.at(18, 0).data(), c.onlyDirTrack, [&](const uint8_t*) {
            ++slots;
            return true;
        });
        EXPECT_EQ(visited, c.sectors) << c.what;
        EXPECT_EQ(slots, 8 * c.sectors) << c.what;
    }
}

TEST(DiskDirectory, UnreadableHeaderLeavesListUntouched) {
    SectorMap disk;
    DirList list;
    util_diskListDirectory(kLayout1541, util_diskRootArea(kLayout1541), disk.reader(), &list);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_STREQ(list.getHeader(), "");
    EXPECT_EQ(list.getBlocksFree(), 0u);
}
