#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fs/d64.h"
#include "fs/disk_layout.h"
#include "fs/dir_list.h"
#include "fs/drive.h"
#include "fs/file.h"
#include "fs/fs_fact.h"
#include "fs/zipc.h"
#include "memory_console.h"
#include "image_support.h"
#include "platform/dos_host.h"
#include "test_support.h"
#include "zipc_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A mode 0 record: the sector stored whole.
Bytes stored(int track, int sector, uint8_t fill) {
    Bytes r(2 + 256, fill);
    r[0] = static_cast<uint8_t>(track);
    r[1] = static_cast<uint8_t>(sector);
    return r;
}

// A mode 1 record.
Bytes filled(int track, int sector, uint8_t value) {
    return {static_cast<uint8_t>(0x40 | track), static_cast<uint8_t>(sector), value};
}

// A mode 2 record with the coded data given.
Bytes coded(int track, int sector, uint8_t escape, const Bytes& data) {
    return cat({{static_cast<uint8_t>(0x80 | track), static_cast<uint8_t>(sector), static_cast<uint8_t>(data.size()),
                 escape},
                data});
}

// Every sector of a track as mode 1 records, in the order given by step.
Bytes wholeTrack(int track, int step = 1) {
    Bytes out;
    int n = kLayout1541.sectorsPerTrack(track);
    for (int i = 0; i < n; ++i) {
        int s = (i * step) % n;
        out = cat({out, filled(track, s, static_cast<uint8_t>(track * 8 + s))});
    }
    return out;
}

struct Unpacked {
    ZipCodeResult result;
    int track = -1;
    int sector = -1;
    Bytes data = Bytes(256, 0x55);
    size_t position = 0;
};

Unpacked unpackOne(const Bytes& input) {
    Unpacked u;
    ZipCodeUnpacker unpacker(input.data(), input.size());
    u.result = unpacker.nextSector(u.data.data(), &u.track, &u.sector);
    u.position = unpacker.getPosition();
    return u;
}

}  // namespace

TEST(ZipCodeUnpacker, GoodRecords) {
    Bytes stored5(256);
    for (int i = 0; i < 256; ++i) stored5[i] = static_cast<uint8_t>(i ^ 0x5A);
    Bytes record0 = cat({{0x01, 0x05}, stored5});
    Unpacked u = unpackOne(record0);
    EXPECT_EQ(u.result, ZipCodeResult::kOk);
    EXPECT_EQ(u.track, 1);
    EXPECT_EQ(u.sector, 5);
    EXPECT_EQ(u.data, stored5);
    EXPECT_EQ(u.position, 258u);

    // A mode 1 record with value 0x00 is a sector of 256 zero bytes.
    u = unpackOne(filled(35, 16, 0x00));
    EXPECT_EQ(u.result, ZipCodeResult::kOk);
    EXPECT_EQ(u.track, 35);
    EXPECT_EQ(u.sector, 16);
    EXPECT_EQ(u.data, Bytes(256, 0x00));
    EXPECT_EQ(u.position, 3u);

    // C = 5, E = 0xFE, coded 41 FE 03 42 43 gives 41 42 42 42 43; a short sector ends in zeros.
    u = unpackOne(coded(18, 0, 0xFE, {0x41, 0xFE, 0x03, 0x42, 0x43}));
    EXPECT_EQ(u.result, ZipCodeResult::kOk);
    Bytes expect = {0x41, 0x42, 0x42, 0x42, 0x43};
    expect.resize(256, 0);
    EXPECT_EQ(u.data, expect);
    EXPECT_EQ(u.position, 9u);

    // Runs that fill the sector exactly; a run of zero copies writes nothing.
    u = unpackOne(coded(17, 20, 0x00, {0x00, 200, 0x11, 0x00, 0, 0x99, 0x00, 55, 0x22, 0x33}));
    EXPECT_EQ(u.result, ZipCodeResult::kOk);
    expect.assign(200, 0x11);
    expect.resize(255, 0x22);
    expect.push_back(0x33);
    EXPECT_EQ(u.data, expect);
}

TEST(ZipCodeUnpacker, DamagedRecordsWriteNothing) {
    Bytes whole = stored(1, 0, 9);
    Bytes fullRuns = coded(1, 0, 0xEE, {0xEE, 255, 1, 0xEE, 1, 2});  // 256 bytes: fits
    Bytes overRuns = coded(1, 0, 0xEE, {0xEE, 255, 1, 0xEE, 2, 2});  // 257 bytes
    Bytes literalPast = coded(1, 0, 0xEE, {0xEE, 255, 1, 7, 8});     // 257 bytes
    Bytes escapePastCount = coded(1, 0, 0xEE, {1, 2, 0xEE, 4});      // triple cut by the count
    const struct {
        const char* what;
        Bytes input;
        ZipCodeResult result;
    } cases[] = {
        {"nothing left", {}, ZipCodeResult::kEnd},
        {"half a header", {0x01}, ZipCodeResult::kTruncated},
        {"mode 3", {0xC1, 0x00, 0x00}, ZipCodeResult::kWrongMode},
        {"mode 3, track 0", {0xC0, 0x00}, ZipCodeResult::kWrongMode},
        {"track 0", filled(0, 0, 1), ZipCodeResult::kBadTrack},
        {"track 36", filled(36, 0, 1), ZipCodeResult::kBadTrack},
        {"track 63", stored(63, 0, 1), ZipCodeResult::kBadTrack},
        {"sector 21 of track 1", filled(1, 21, 1), ZipCodeResult::kBadSector},
        {"sector 255 of track 1", coded(1, 255, 0, {1}), ZipCodeResult::kBadSector},
        {"sector 19 of track 18", filled(18, 19, 1), ZipCodeResult::kBadSector},
        {"sector 18 of track 25", filled(25, 18, 1), ZipCodeResult::kBadSector},
        {"sector 17 of track 35", stored(35, 17, 1), ZipCodeResult::kBadSector},
        {"stored sector cut", Bytes(whole.begin(), whole.end() - 1), ZipCodeResult::kTruncated},
        {"fill byte missing", {0x41, 0x00}, ZipCodeResult::kTruncated},
        {"escape byte missing", {0x81, 0x00, 0x05}, ZipCodeResult::kTruncated},
        {"coded data cut", Bytes(overRuns.begin(), overRuns.end() - 1), ZipCodeResult::kTruncated},
        {"runs past the sector", overRuns, ZipCodeResult::kBadRun},
        {"literal past the sector", literalPast, ZipCodeResult::kBadRun},
        {"escape past the count", escapePastCount, ZipCodeResult::kBadRun},
    };
    for (const auto& c : cases) {
        Unpacked u = unpackOne(c.input);
        EXPECT_EQ(u.result, c.result) << c.what;
        EXPECT_EQ(u.data, Bytes(256, 0x55)) << c.what;
        EXPECT_EQ(u.position, 0u) << c.what;
    }
    EXPECT_EQ(unpackOne(fullRuns).result, ZipCodeResult::kOk);
}

TEST(ZipCodeUnpacker, Tracks) {
    // Two tracks with their sectors out of order, then the end of the data.
    Bytes input = cat({wholeTrack(17, 10), wholeTrack(18, 7)});
    ZipCodeUnpacker unpacker(input.data(), input.size());
    uint8_t buffer[ZipCodeUnpacker::kTrackBufferSize];
    int track = 0;
    ASSERT_EQ(unpacker.nextTrack(buffer, &track), ZipCodeResult::kOk);
    EXPECT_EQ(track, 17);
    for (int s = 0; s < 21; ++s) EXPECT_EQ(buffer[s * 256 + 100], 17 * 8 + s) << s;
    ASSERT_EQ(unpacker.nextTrack(buffer, &track), ZipCodeResult::kOk);
    EXPECT_EQ(track, 18);
    for (int s = 0; s < 19; ++s) EXPECT_EQ(buffer[s * 256 + 255], 18 * 8 + s) << s;
    EXPECT_EQ(buffer[19 * 256], 17 * 8 + 19);  // the shorter track leaves the rest alone
    EXPECT_EQ(unpacker.nextTrack(buffer, &track), ZipCodeResult::kTruncated);

    Bytes track18 = wholeTrack(18);
    Bytes twice = track18;
    twice[3 * 3 + 1] = 2;  // the fourth record names sector 2 again
    Bytes moved = track18;
    moved[5 * 3] = 0x40 | 19;  // the sixth record names track 19
    const struct {
        const char* what;
        Bytes input;
        ZipCodeResult result;
    } cases[] = {
        {"cut after a record", Bytes(track18.begin(), track18.end() - 3), ZipCodeResult::kTruncated},
        {"a sector twice", twice, ZipCodeResult::kBadSector},
        {"a change of track", moved, ZipCodeResult::kBadTrack},
        {"mode 3 inside", cat({filled(18, 0, 0), {0xD2, 0x01}}), ZipCodeResult::kWrongMode},
    };
    for (const auto& c : cases) {
        ZipCodeUnpacker u(c.input.data(), c.input.size());
        EXPECT_EQ(u.nextTrack(buffer, &track), c.result) << c.what;
    }
}

namespace {

// The whole directory as the C64 lists it.
struct Listing {
    std::string header;
    uint32_t blocksFree = 0;
    std::vector<Listed> entries;
    bool operator==(const Listing&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listing& l) {
    out << '"' << l.header << "\" " << l.blocksFree << " free:";
    for (const Listed& e : l.entries) out << " \"" << e.name << "\"" << e.type << e.blocks;
    return out;
}

Listing listingOf(FileSystem* fs) {
    if (!fs) return {"<refused>", 0, {}};
    return {fs->getDirList()->getHeader(), fs->getDirList()->getBlocksFree(), listing(*fs)};
}

Listing d64Listing(const std::string& path) {
    std::unique_ptr<FileSystem> fs = enterHostFile<FileSystemD64>(path);
    EXPECT_TRUE(fs) << path;
    return listingOf(fs.get());
}

std::unique_ptr<FileSystem> enterSet(const ZipCodeSet& set, const std::string& name) {
    return std::unique_ptr<FileSystem>(enterHostFile<FileSystemZIPC>(set.path(name)));
}

const Listing kEmpty{"", 0, {}};

}  // namespace

TEST(FileSystemZIPC, EveryMemberListsTheDisk) {
    // The full disk's third file is longer than what the listing reads; the sparse disk's is
    // much shorter and lists in full all the same.
    for (bool full : {true, false}) {
        ZipCodeSet set(full);
        EXPECT_EQ(readFile(set.path("3!game")).size() > 11322u, full);
        Listing disk = d64Listing(set.path("disk.d64"));
        ASSERT_EQ(disk.entries.size(), full ? 6u : 3u) << disk;
        Listed last = full ? Listed{"LOCKED", " USR<", 3} : Listed{"DATA", " SEQ ", 3};
        EXPECT_EQ(disk.entries.back(), last);
        for (const char* name : {"1!game", "2!game", "3!game", "4!game"}) {
            LogCapture log;
            EXPECT_EQ(listingOf(enterSet(set, name).get()), disk) << name;
            EXPECT_NE(log.text().find("FileSystemZIPC::check(): ok... " + set.path(name) + "\n"), std::string::npos);
        }
    }
}

TEST(FileSystemZIPC, CheckRefuses) {
    ZipCodeSet set(false);
    std::string member = readFile(set.path("2!game"));
    for (const char* name : {"6!game", "0!game", "game!1", "!1game", "x"}) {
        writeFile(set.path(name), member);
        LogCapture log;
        EXPECT_FALSE(enterSet(set, name)) << name;
        EXPECT_NE(log.text().find("FileSystemZIPC::check(): failed!\n"), std::string::npos) << name;
    }
    // 5! is a way in, though the set has no fifth file.
    writeFile(set.path("5!game"), member);
    EXPECT_TRUE(enterSet(set, "5!game"));

    // A first file that begins 00 04 (a later file's load address), one that is too short, none.
    writeFile(set.path("1!game"), member);
    EXPECT_FALSE(enterSet(set, "3!game"));
    EXPECT_FALSE(enterSet(set, "1!game"));
    writeFile(set.path("1!game"), "\xFE");
    EXPECT_FALSE(enterSet(set, "2!game"));
    std::remove(set.path("1!game").c_str());
    EXPECT_FALSE(enterSet(set, "2!game"));
}

TEST(FileSystemZIPC, DamagedThirdFileListsEmpty) {
    ZipCodeSet set;
    Listing disk = d64Listing(set.path("disk.d64"));
    std::string third = readFile(set.path("3!game"));

    // Where the records of tracks 18 and 19 begin.
    Bytes bytes(third.begin(), third.end());
    ZipCodeUnpacker unpacker(bytes.data() + 2, bytes.size() - 2);
    uint8_t buffer[ZipCodeUnpacker::kTrackBufferSize];
    int track = 0;
    ASSERT_EQ(unpacker.nextTrack(buffer, &track), ZipCodeResult::kOk);
    size_t track18 = 2 + unpacker.getPosition();
    ASSERT_EQ(unpacker.nextTrack(buffer, &track), ZipCodeResult::kOk);
    size_t track19 = 2 + unpacker.getPosition();

    const struct {
        const char* what;
        std::string contents;  // "" removes the third file
        Listing expect;
        const char* logged;
    } cases[] = {
        {"no third file", "", kEmpty, nullptr},
        {"only the load address", third.substr(0, 2), kEmpty, "data cut off"},
        {"cut inside track 17", third.substr(0, track18 - 1), kEmpty, "data cut off"},
        {"cut inside track 18", third.substr(0, track19 - 1), kEmpty, "data cut off"},
        {"cut after track 18", third.substr(0, track19), disk, nullptr},
        {"mode 3 in track 18", third.substr(0, track18) + std::string("\xD2\x00", 2), kEmpty, "ZipCode: wrong mode\n"},
        {"sector 19 in track 18", third.substr(0, track18) + std::string("\x52\x13\x00", 3), kEmpty,
         "bad sector number"},
    };
    for (const auto& c : cases) {
        if (c.contents.empty()) std::remove(set.path("3!game").c_str());
        else writeFile(set.path("3!game"), c.contents);
        LogCapture log;
        EXPECT_EQ(listingOf(enterSet(set, "1!game").get()), c.expect) << c.what;
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
        }
    }
}

TEST(FileSystemZIPC, LoopingDirectoryIsCutOff) {
    ZipCodeSet set;
    // The first directory sector links back to itself.
    std::string image = readFile(set.path("disk.d64"));
    size_t firstDir = kLayout1541.sectorIndex(18, 1) * 256;
    image[firstDir] = 18;
    image[firstDir + 1] = 1;
    writeFile(set.path("loop.d64"), image);
    ASSERT_EQ(run("cd '" + set.dir.path() + "' && disk2zip loop.d64 loop"), 0);
    Listing looped = listingOf(enterSet(set, "3!loop").get());
    EXPECT_EQ(looped, d64Listing(set.path("loop.d64")));
    EXPECT_EQ(looped.entries.size(), 6u);
}

namespace {

// A set in its own temporary directory, which also takes every temporary file made.
struct ServedSet : ZipCodeSet {
    TempDir tmp;
    EnvOverride tmpEnv{"TMPDIR", tmp.path().c_str()};
    int tempFiles() const { return countFiles(tmp.path(), "") - 2; }  // less "." and ".."
};

}  // namespace

TEST(FileSystemZIPC, ServesEveryFileByItsType) {
    ServedSet set;
    for (const char* name : {"1!game", "2!game", "3!game", "4!game"}) {
        std::unique_ptr<FileSystem> fs = enterSet(set, name);
        ASSERT_TRUE(fs) << name;
        std::vector<Listed> entries = listing(*fs);
        ASSERT_EQ(entries.size(), set.programs.size() + 2);
        for (size_t i = 0; i < set.programs.size(); ++i) {
            EXPECT_EQ(entries[i].name, set.programs[i].first);
            EXPECT_EQ(openByName(*fs, entries[i].name), set.programs[i].second) << name << " " << entries[i].name;
        }
        // The SEQ and USR files are served by their own types, as on the disk image.
        for (size_t i = set.programs.size(); i < entries.size(); ++i) {
            EXPECT_EQ(openListed(*fs, entries[i].name), testBytes(600, 3)) << entries[i].name;
            EXPECT_EQ(openByName(*fs, entries[i].name), std::nullopt) << entries[i].name;
        }
        EXPECT_EQ(set.tempFiles(), 0) << name;
    }
}

TEST(FileSystemZIPC, DamagedSetIsNotServed) {
    ServedSet set;
    std::string second = readFile(set.path("2!game"));
    std::string fourth = readFile(set.path("4!game"));
    std::string moved = second;
    moved[2] = static_cast<char>((moved[2] & 0xC0) | 10);  // the first record names track 10, not 9
    const struct {
        const char* what;
        const char* member;
        std::string contents;  // "" removes the member
        const char* logged;
    } cases[] = {
        {"no fourth file", "4!game", "", "4!game not found"},
        {"fourth file cut", "4!game", fourth.substr(0, fourth.size() - 1), "data cut off"},
        {"mode 3 in the second file", "2!game", second.substr(0, 2) + std::string("\xC9\x00", 2), "ZipCode: wrong mode\n"},
        {"second file begins with track 10", "2!game", moved, "bad track number"},
        {"first file without its records", "1!game", std::string("\xFE\x03\x36\x34"), "data cut off"},
    };
    for (const auto& c : cases) {
        std::string original = readFile(set.path(c.member));
        if (c.contents.empty()) std::remove(set.path(c.member).c_str());
        else writeFile(set.path(c.member), c.contents);
        std::unique_ptr<FileSystem> fs = enterSet(set, "3!game");
        ASSERT_TRUE(fs) << c.what;
        EXPECT_EQ(fs->getDirList()->getCount(), 6) << c.what;
        LogCapture log;
        EXPECT_EQ(openByName(*fs, "TINY"), std::nullopt) << c.what;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.what << "\n" << log.text();
        EXPECT_EQ(set.tempFiles(), 0) << c.what;
        writeFile(set.path(c.member), original);
    }
    // Transfer padding behind the last track of a file is not looked at.
    writeFile(set.path("4!game"), fourth + std::string(100, '\x1A'));
    std::unique_ptr<FileSystem> fs = enterSet(set, "4!game");
    ASSERT_TRUE(fs);
    EXPECT_EQ(openByName(*fs, "BIG"), set.programs[0].second);
}

// Through the drive, as the user enters the set from a DOS directory: the names come upper
// case and the other members are found whatever their case, and gzip-compressed members
// are read unpacked.
TEST(FileSystemZIPC, EnteredThroughTheDrive) {
    ServedSet set;
    ASSERT_EQ(run("cd '" + set.dir.path() + "' && gzip -9 '2!game' '4!game' && mv '2!game.gz' '2!game' && mv '4!game.gz' '4!GAME'"), 0);
    LogCapture log;
    MemoryConsole console;
    DosHost host;
    host.map('C', set.dir.path());
    FileSystemFactory factory(host, console.file());
    Drive drive(&factory, 8);
    ASSERT_EQ(drive.chdir("C:"), 0);
    ASSERT_GE(drive.chdir("2!GAME"), 0);
    EXPECT_STREQ(drive.getTitle(), "ZipCode (DiskPacked)");
    EXPECT_EQ(drive.getDirList()->getCount(), 6);
    std::unique_ptr<File> big = drive.open("B*");
    ASSERT_TRUE(big);
    EXPECT_EQ(readAllBytes(*big), set.programs[0].second);
    std::unique_ptr<File> data = drive.open("DATA");
    ASSERT_TRUE(data);
    EXPECT_EQ(readAllBytes(*data), testBytes(600, 3));
}
