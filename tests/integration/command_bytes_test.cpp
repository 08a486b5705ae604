// Channel 15 carrying bytes, end to end through the virtual C64 and the drive's own loop:
// the drive's memory written and read back, drive code started, and the blocks of a disk image
// read through a buffer channel.

#include <gtest/gtest.h>

#include "bus_support.h"
#include "disk_support.h"
#include "fs/disk_layout.h"

namespace {

using Outcome = C64Device::Outcome;
using Step = C64Device::Step;
using namespace std::string_literals;

std::string memoryRead(uint16_t address, int count) {
    return "M-R"s + static_cast<char>(address & 0xff) + static_cast<char>(address >> 8) + static_cast<char>(count);
}

// A host file's name as the drive lists it.
std::string upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

class CommandBytes : public ::testing::Test {
public:
    // PRINT#15 of each command in turn on an open channel 15, then what GET#15 reads to the end.
    std::string answer(const std::vector<std::string>& commands) {
        std::vector<Step> steps = {{Step::kOpen, 8, 15, ""}};
        for (const std::string& c : commands) steps.push_back({Step::kPrint, 8, 15, c});
        steps.push_back({Step::kInput, 8, 15, ""});
        steps.push_back({Step::kClose, 8, 15, ""});
        const C64Device::Report& r = rig.session->perform(steps);
        EXPECT_EQ(r.outcome, Outcome::kOk) << r.hangWhere;
        return bytesOf(r.bytes);
    }
    // OPEN 2,8,2,"#", the commands on channel 15, GET#2 to the end, then the status.
    std::pair<std::string, std::string> buffer(const std::vector<std::string>& commands) {
        std::vector<Step> steps = {{Step::kOpen, 8, 2, "#"}, {Step::kOpen, 8, 15, ""}};
        for (const std::string& c : commands) steps.push_back({Step::kPrint, 8, 15, c});
        steps.push_back({Step::kInput, 8, 2, ""});
        steps.push_back({Step::kInput, 8, 15, ""});
        steps.push_back({Step::kClose, 8, 2, ""});
        steps.push_back({Step::kClose, 8, 15, ""});
        const C64Device::Report& r = rig.session->perform(steps);
        EXPECT_EQ(r.outcome, Outcome::kOk) << r.hangWhere;
        EXPECT_GE(r.steps.size(), 4 + commands.size());
        const size_t inBuffer = r.steps[2 + commands.size()].bytes;
        return {bytesOf({r.bytes.begin(), r.bytes.begin() + static_cast<long>(inBuffer)}),
                bytesOf({r.bytes.begin() + static_cast<long>(inBuffer), r.bytes.end()})};
    }

    BusRig rig;
    LogCapture log;
};

TEST_F(CommandBytes, MemoryWrittenIsReadBackAsA1541Answers) {
    rig.enter("C:");
    // Code with 00h and 0Dh bytes in it, and a carriage return after the command, as
    // PRINT# without a semicolon sends it.
    const std::string code = "\xa9\x00\x8d\x0d\x18\x60"s;
    EXPECT_EQ(answer({"M-W\x00\x05"s + static_cast<char>(code.size()) + code + "\r"}), "00, OK,00,00\r");
    // The bytes alone, no carriage return; the mirror at 0D00h is the same RAM.
    EXPECT_EQ(answer({memoryRead(0x0500, static_cast<int>(code.size()))}), code);
    EXPECT_EQ(answer({memoryRead(0x0d00, 2) + "\r"}), code.substr(0, 2));
    // Without a count one byte; after the answer was read, the status again.
    EXPECT_EQ(answer({"M-R\x02\x05"s}), code.substr(2, 1));
    EXPECT_EQ(answer({}), "00, OK,00,00\r");
    // The ROM is not there: a fast loader's probe of the reset vector finds 00h 00h.
    EXPECT_EQ(answer({memoryRead(0xfffe, 2)}), "\0\0"s);
    // Any other command ends the answer.
    EXPECT_EQ(answer({memoryRead(0x0500, 1), "I"}), "00, OK,00,00\r");
}

TEST_F(CommandBytes, UnknownDriveCodeIsRefusedAndTheUserTold) {
    rig.enter("C:");
    EXPECT_EQ(answer({"M-W\x00\x03\x03\xa9\x01\x60"s, "M-E\x00\x03"s}), "31,SYNTAX ERROR,00,00\r");
    EXPECT_NE(log.text().find("The C64 started drive code that this drive does not know (M-E 0300h, 3 bytes of code "
                              "at 0300h-0302h, hash "),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("): the program uses its own loader — switch the cartridge's fast loader off\n"),
              std::string::npos);
}

TEST_F(CommandBytes, BlocksOfADiskImageReachABufferChannel) {
    writeFile(rig.dir / "game", "some program bytes");
    const std::string image = rig.dir / "disk.d64";
    ASSERT_EQ(run("cc1541 -q -n disk -i 'ab 2a' -f game -w " + quote(rig.dir / "game") + " " + quote(image) +
                  " >/dev/null"),
              0);
    rig.enter("C:");
    rig.enter("DISK.D64");
    const std::string bytes = readFile(image);
    const size_t bamAt = static_cast<size_t>(kLayout1541.sectorIndex(18, 0)) * DiskLayout::kSectorSize;
    ASSERT_EQ(bamAt, 0x16500u);
    const std::string bam = bytes.substr(bamAt, 256);
    const std::string ok = "00, OK,00,00\r";
    using Pair = std::pair<std::string, std::string>;
    // U1 as BASIC prints it, and with the separators programs use.
    EXPECT_EQ(buffer({"U1: 2 0 18 0\r"}), Pair(bam, ok));
    EXPECT_EQ(buffer({"U1:2,0,18,0"}), Pair(bam, ok));
    // B-P moves the pointer; B-R hands out as many bytes as the block's first byte says.
    EXPECT_EQ(buffer({"U1 2 0 18 0", "B-P 2 144"}), Pair(bam.substr(144), ok));
    ASSERT_EQ(bam[0], 18);  // the link to the directory
    EXPECT_EQ(buffer({"B-R 2 0 18 0"}), Pair(bam.substr(1, 18), ok));
    // A 1541 keeps the BAM at 0700h.
    EXPECT_EQ(answer({memoryRead(0x0700, 0)}), bam);
    // Refusals: a block the disk does not have, a channel that is no buffer, a block write.
    EXPECT_EQ(answer({"U1 2 0 36 0"}), "70,NO CHANNEL,00,00\r");
    EXPECT_EQ(buffer({"U1 2 0 36 0"}).second, "66,ILLEGAL TRACK OR SECTOR,36,00\r");
    EXPECT_EQ(buffer({"U1 2 0 18 19"}).second, "66,ILLEGAL TRACK OR SECTOR,18,19\r");
    EXPECT_EQ(buffer({"U2 2 0 18 0"}).second, "26,WRITE PROTECT ON,18,00\r");
    EXPECT_EQ(buffer({"U1 2 0 18"}).second, "30,SYNTAX ERROR,00,00\r");
    EXPECT_EQ(readFile(image), bytes);
    // A host directory has no blocks.
    rig.enter("..");
    EXPECT_EQ(buffer({"U1 2 0 18 0"}).second, "66,ILLEGAL TRACK OR SECTOR,18,00\r");
}

TEST_F(CommandBytes, EveryKindOfImageGivesItsBlocksAndItsUnreadableOnesAreRefused) {
    int kind = 0;
    for (const DiskFormat& format : diskFormats()) {
        SCOPED_TRACE(format.what);
        const std::string name = "disk" + std::to_string(++kind) + "." + format.extension;
        ASSERT_TRUE(makeDiskImage(format, rig.dir / name, {{"game", 3000, 7}}));
        DiskBytes disk{format.layout, readFile(rig.dir / name)};
        const int last = format.layout.tracks();
        const int lastSector = format.layout.sectorsPerTrack(last) - 1;
        disk.addErrorBytes();
        disk.setError(last, 0, 0x05);  // a checksum error on the original disk
        writeFile(rig.dir / name, disk.bytes);
        rig.enter("C:");
        rig.enter(upper(name));
        const auto block = [&](int track, int sector) {
            return std::string(reinterpret_cast<const char*>(disk.sector(track, sector)), 256);
        };
        const std::string head = "U1 2 0 ";
        EXPECT_EQ(buffer({head + std::to_string(format.layout.dirTrack()) + " 0"}).first,
                  block(format.layout.dirTrack(), 0));
        EXPECT_EQ(buffer({head + std::to_string(last) + " " + std::to_string(lastSector)}).first,
                  block(last, lastSector));
        char refused[64];
        std::snprintf(refused, sizeof refused, "20,READ ERROR,%02d,00\r", last);
        EXPECT_EQ(buffer({head + std::to_string(last) + " 0"}).second, refused);
        rig.enter("..");
        rig.enter("..");
    }
}

}  // namespace
