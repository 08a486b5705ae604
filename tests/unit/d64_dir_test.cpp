#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "fs/d64_dir.h"
#include "fs/dir_list.h"

namespace {

// A disk held as a map of sectors, so that a test writes only the sectors it needs.
struct SectorMap {
    std::map<std::pair<int, int>, std::vector<uint8_t>> sectors;
    int reads = 0;

    std::vector<uint8_t>& at(int t, int s) {
        auto& v = sectors[{t, s}];
        v.resize(kD64SectorSize, 0);
        return v;
    }
    D64SectorReader reader() {
        return [this](int t, int s, uint8_t* buf) {
            ++reads;
            auto it = sectors.find({t, s});
            if (it == sectors.end()) return false;
            std::memcpy(buf, it->second.data(), kD64SectorSize);
            return true;
        };
    }
    void entry(int t, int s, int slot, uint8_t type, const char* name, uint16_t blocks) {
        uint8_t* e = at(t, s).data() + slot * kD64EntrySize;
        e[kD64EntryType] = type;
        std::memset(e + kD64EntryName, 0xA0, kD64NameLength);
        std::memcpy(e + kD64EntryName, name, std::strlen(name));
        e[kD64EntryBlocks] = blocks & 0xFF;
        e[kD64EntryBlocks + 1] = blocks >> 8;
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

TEST(D64Layout, ZoneTableAndOffsets) {
    EXPECT_EQ(util_d64SectorsPerTrack(0), 0);
    EXPECT_EQ(util_d64SectorsPerTrack(1), 21);
    EXPECT_EQ(util_d64SectorsPerTrack(17), 21);
    EXPECT_EQ(util_d64SectorsPerTrack(18), 19);
    EXPECT_EQ(util_d64SectorsPerTrack(24), 19);
    EXPECT_EQ(util_d64SectorsPerTrack(25), 18);
    EXPECT_EQ(util_d64SectorsPerTrack(30), 18);
    EXPECT_EQ(util_d64SectorsPerTrack(31), 17);
    EXPECT_EQ(util_d64SectorsPerTrack(35), 17);
    EXPECT_EQ(util_d64SectorsPerTrack(36), 0);
    EXPECT_EQ(util_d64SectorIndex(18, 0) * kD64SectorSize, 91392);
    EXPECT_EQ(util_d64SectorIndex(35, 16), kD64Sectors - 1);
    EXPECT_EQ(util_d64SectorIndex(18, 19), -1);
    EXPECT_EQ(util_d64SectorIndex(1, -1), -1);
    EXPECT_EQ(util_d64SectorIndex(36, 0), -1);
}

TEST(D64Layout, TypeTexts) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0x82, " PRG "}, {0xC2, " PRG<"}, {0x02, "*PRG "}, {0x81, " SEQ "}, {0x80, " DEL "},
        {0x83, " USR "}, {0x84, " REL "}, {0x85, " ??? "}, {0x8F, " ??? "}, {0x44, "*REL<"},
    };
    for (auto [type, text] : cases) EXPECT_EQ(util_d64TypeText(type), text) << int(type);
    EXPECT_TRUE(util_d64EntryPresent(0x80));
    EXPECT_TRUE(util_d64EntryPresent(0x01));
    EXPECT_FALSE(util_d64EntryPresent(0x00));
    EXPECT_FALSE(util_d64EntryPresent(0x70));
}

TEST(D64Layout, HeaderTextAndBlocksFree) {
    uint8_t h[kD64SectorSize] = {};
    std::memset(h + 0x90, 0xA0, 16);
    std::memcpy(h + 0x90, "GAMES", 5);
    std::memcpy(h + 0xA2, "ID\xA0" "2A", 5);
    for (int t = 1; t <= 35; ++t) h[4 * t] = static_cast<uint8_t>(t);
    EXPECT_EQ(util_d64HeaderText(h), "GAMES" + std::string(11, '\xA0') + " ID 2A");
    EXPECT_EQ(util_d64BlocksFree(h), 35u * 36 / 2 - 18);
    h[0xA3] = 0;  // a zero byte ends the text
    EXPECT_EQ(util_d64HeaderText(h), "GAMES" + std::string(11, '\xA0') + " I");
}

TEST(D64Layout, ListingFollowsTrack18AndStops) {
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
    util_d64ListDirectory(disk.reader(), &list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"ONE", "SIXTEEN CHARS...", "OPEN"}));
    EXPECT_EQ(list.getBlocksFree(), 7u);
    EXPECT_EQ(std::string(list.getHeader()).substr(0, 4), "DISK");
    EXPECT_EQ(list.first()->getBlocks(), 3);
    EXPECT_STREQ(list.next(list.first())->getType(), " SEQ<");
    EXPECT_EQ(list.next(list.first())->getBlocks(), 300);
}

TEST(D64Layout, WalkCutsOffLoopsAndBadLinks) {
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
        int visited = util_d64WalkDirectory(disk.reader(), disk.at(18, 0).data(), c.onlyDirTrack, [&](const uint8_t*) {
            ++slots;
            return true;
        });
        EXPECT_EQ(visited, c.sectors) << c.what;
        EXPECT_EQ(slots, 8 * c.sectors) << c.what;
    }
}

TEST(D64Layout, UnreadableHeaderLeavesListUntouched) {
    SectorMap disk;
    DirList list;
    util_d64ListDirectory(disk.reader(), &list);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_STREQ(list.getHeader(), "");
    EXPECT_EQ(list.getBlocksFree(), 0u);
}
