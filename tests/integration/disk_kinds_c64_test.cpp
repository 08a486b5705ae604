// Every kind of disk image the drive reads and PC64 files, loaded end to end by the virtual
// C64 over the simulated bus: each loadable file byte for byte, plain and gzip'd, and what the
// C64 lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus_support.h"
#include "disk_support.h"
#include "image_support.h"
#include "test_support.h"

namespace {

constexpr int kFileNotFound = 4;  // the tool's exit status for ?FILE NOT FOUND

// The virtual C64 on drive C (the directory root) with the levels of cds entered; gives the
// tool's exit status.
int c64(const TempDir& root, const std::vector<std::string>& cds, const std::string& command) {
    std::string line = binDir() + "/iecdrive-c64 --drive C=" + root.path() + " --cd C:";
    for (const std::string& cd : cds) line += " --cd " + quote(cd);
    return run(line + " " + command + " 2>/dev/null");
}

// LOAD"name",8 as the C64 does it; the bytes it received, or what went wrong.
std::string load(const TempDir& root, const std::vector<std::string>& cds, const std::string& name) {
    std::string out = root / "loaded";
    std::remove(out.c_str());
    int status = c64(root, cds, "load " + quote(name) + " -o " + out + " >/dev/null");
    return status == 0 ? readFile(out) : "(exit " + std::to_string(status) + ")";
}

std::string list(const TempDir& root, const std::vector<std::string>& cds) {
    std::string out = root / "listing";
    return c64(root, cds, "list > " + out) == 0 ? readFile(out) : "(failed)";
}

// A disk of each kind: a SEQ file that fills what a 35-track disk holds (on a 35-track disk
// most of it), so that the programs after it lie where only this kind has room (tracks 36 to
// 40, the 1571's second side).
std::vector<DiskFile> filesFor(const DiskFormat& format) {
    return {{"fill", format.layout.tracks() > 35 ? 664 * 254u : 600 * 254u, 1, "SEQ"},
            {"late", 2000, 2},
            {"three", 3, 3},
            {"block", 254, 4}};
}

// What the C64 received against what it should have, without dumping kilobytes.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "received " << got.size() << " bytes"
                                         << (got.size() < 40 ? " (" + got + ")" : "") << ", not the " << want.size()
                                         << " expected";
}

// As the DOS directory lists it.
std::string upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// cc1541 takes the drive type from a lower-case extension; the DOS directory lists it upper-cased.
std::string imageFile(size_t kind) { return "kind" + std::to_string(kind) + "." + diskFormats()[kind].extension; }
std::string imageName(size_t kind) { return upper(imageFile(kind)); }

class DiskKindsThroughTheC64 : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t k = 0; k < diskFormats().size(); ++k) {
            std::string image = root / imageFile(k);
            ASSERT_TRUE(makeDiskImage(diskFormats()[k], image, filesFor(diskFormats()[k])));
            DiskBytes disk{diskFormats()[k].layout, readFile(image)};
            if (diskFormats()[k].layout.tracks() > 35 && &diskFormats()[k].layout != &kLayout1581) {
                EXPECT_GT(disk.entry("LATE")[3], 35) << diskFormats()[k].what;  // the fixture holds
            }
            ASSERT_EQ(run("gzip -c " + image + " > " + root / ("KIND" + std::to_string(k) + ".GZ")), 0);
            disk.addErrorBytes();
            disk.setError(disk.chain("BLOCK")[0].first, disk.chain("BLOCK")[0].second, 0x05);
            writeFile(root / ("ERRORS" + std::to_string(k) + "." + diskFormats()[k].extension), disk.bytes);
        }
    }
    TempDir root;
};

}  // namespace

TEST_F(DiskKindsThroughTheC64, EveryProgramArrivesByteForByte) {
    for (size_t k = 0; k < diskFormats().size(); ++k) {
        const char* what = diskFormats()[k].what;
        std::vector<DiskFile> files = filesFor(diskFormats()[k]);
        for (const DiskFile& f : files) {
            if (std::string(f.type) != "PRG") continue;
            std::string name = upper(f.name);
            EXPECT_TRUE(sameBytes(load(root, {imageName(k)}, name), f.bytes())) << what << " " << name;
        }
        EXPECT_TRUE(sameBytes(load(root, {"KIND" + std::to_string(k) + ".GZ"}, "LATE"), files[1].bytes()))
            << what << ", gzip'd";
        // With error bytes: the file whose sector is marked unreadable is refused, the rest loads.
        std::string errors = "ERRORS" + std::to_string(k) + "." + upper(diskFormats()[k].extension);
        EXPECT_EQ(load(root, {errors}, "BLOCK"), "(exit " + std::to_string(kFileNotFound) + ")") << what;
        EXPECT_TRUE(sameBytes(load(root, {errors}, "THREE"), files[2].bytes())) << what << ", error bytes";
    }
}

TEST_F(DiskKindsThroughTheC64, ListingsShowEachKindsBlocksFree) {
    for (size_t k = 0; k < diskFormats().size(); ++k) {
        uint32_t used = 0;
        for (const DiskFile& f : filesFor(diskFormats()[k])) used += static_cast<uint32_t>(f.blocks());
        std::string listing = list(root, {imageName(k)});
        std::string free = "\n" + std::to_string(diskFormats()[k].emptyBlocksFree - used) + " BLOCKS FREE.\n";
        EXPECT_NE(listing.find(free), std::string::npos) << diskFormats()[k].what << "\n" << listing;
        EXPECT_NE(listing.find("8    \"LATE\"             PRG \n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("\"FILL\"             SEQ \n"), std::string::npos) << listing;
    }
}

TEST(PartitionsAndPC64ThroughTheC64, EnteredPartitionsAndPC64FilesLoadAndList) {
    TempDir root;
    const DiskFormat& d81 = diskFormats().back();
    ASSERT_TRUE(makeDiskImage(d81, root / "disk.d81", {{"rootfile", 600, 1}}));
    DiskBytes disk{d81.layout, readFile(root / "disk.d81")};
    putDirEntry(disk.sector(40, 3), 1, 0x85, 50, 0, "PART", 120);
    disk.formatPartition(50, 3, "OUTER");
    putDirEntry(disk.sector(50, 3), 0, 0x82, 51, 0, "INSIDE", 4);
    disk.putChain(51, testBytes(1000, 5));
    writeFile(root / "disk.d81", disk.bytes);

    makeDir(root / "pc");
    writeFile(root / "pc/game.prg", testBytes(700, 6));
    ASSERT_EQ(run("cd " + root.path() + " && cbmconvert -v0 -P -n pc/game.prg >/dev/null 2>&1"), 0);
    writeFile(root / "game", std::string("a host file of the same name"));

    std::string top = list(root, {"DISK.D81"});
    EXPECT_NE(top.find("120  \"PART\"             CBM \n"), std::string::npos) << top;
    EXPECT_EQ(load(root, {"DISK.D81"}, "PART"), "(exit " + std::to_string(kFileNotFound) + ")");
    std::string inside = list(root, {"DISK.D81", "PART"});
    EXPECT_NE(inside.find("\"OUTER"), std::string::npos) << inside;
    EXPECT_NE(inside.find("4    \"INSIDE\"           PRG \n80 BLOCKS FREE.\n"), std::string::npos) << inside;
    EXPECT_TRUE(sameBytes(load(root, {"DISK.D81", "PART"}, "INSIDE"), testBytes(1000, 5)));

    std::string dos = list(root, {});
    EXPECT_NE(dos.find("1    \"GAME\"             PRG \n"), std::string::npos) << dos;      // the host file
    EXPECT_NE(dos.find("3    \"GAME.P00\"         PRG \n"), std::string::npos) << dos;  // its name taken
    EXPECT_TRUE(sameBytes(load(root, {}, "GAME.P00"), testBytes(700, 6)));
    EXPECT_EQ(load(root, {}, "GAME"), "a host file of the same name");
    std::remove((root / "game").c_str());
    dos = list(root, {});
    EXPECT_NE(dos.find("3    \"GAME\"             PRG \n"), std::string::npos) << dos;
    EXPECT_TRUE(sameBytes(load(root, {}, "GAME"), testBytes(700, 6)));
}

TEST(ReadErrorsThroughTheC64, AFileOverAnUnreadableSectorIsAReadErrorOnTheErrorChannel) {
    BusRig rig;
    const DiskFormat& d64 = diskFormats().front();
    ASSERT_TRUE(makeDiskImage(d64, rig.dir / "disk.d64", {{"first", 600, 1}, {"second", 30, 2}}));
    DiskBytes disk{d64.layout, readFile(rig.dir / "disk.d64")};
    std::pair<int, int> bad = disk.chain("FIRST")[1];
    disk.addErrorBytes();
    disk.setError(bad.first, bad.second, 0x05);
    writeFile(rig.dir / "disk.d64", disk.bytes);
    rig.enter("C:");
    rig.enter("DISK.D64");
    auto status = [&] { return bytesOf(rig.session->perform({{C64Device::Step::kInput, 8, 15, ""}}).bytes); };
    char readError[32];
    std::snprintf(readError, sizeof readError, "20,READ ERROR,%02d,%02d\r", bad.first, bad.second);
    EXPECT_EQ(rig.session->load("FIRST").outcome, C64Device::Outcome::kFileNotFound);
    EXPECT_EQ(status(), readError);
    EXPECT_EQ(rig.session->load("MISSING").outcome, C64Device::Outcome::kFileNotFound);
    EXPECT_EQ(status(), "62,FILE NOT FOUND,00,00\r");  // not the read error of the load before
    EXPECT_EQ(rig.session->load("SECOND").outcome, C64Device::Outcome::kOk);
}
