// The binary and block commands of channel 15, taken apart as a 1541 takes them.

#include <gtest/gtest.h>

#include "protocol/drive_command.h"

namespace {

using namespace std::string_literals;

DriveCommand parse(const std::string& bytes) { return util_parseDriveCommand({bytes.begin(), bytes.end()}); }

TEST(DriveCommandBytes, MemoryCommandsTakeEveryByte) {
    // 00h and 0Dh inside are data; one carriage return at the end is dropped.
    auto w = std::get<cmd::MemoryWrite>(parse("M-W\x00\x05\x03\x00\x0d\x60\r"s));
    EXPECT_EQ(w.address, 0x0500);
    EXPECT_EQ(w.bytes, (std::vector<uint8_t>{0x00, 0x0d, 0x60}));
    // Fewer bytes than the count: those that came.
    EXPECT_EQ(std::get<cmd::MemoryWrite>(parse("M-W\x00\x05\x09\x01"s)).bytes, std::vector<uint8_t>{1});
    const struct {
        std::string bytes;
        uint16_t address;
        int count;
    } reads[] = {
        {"M-R\xfe\xff\x02"s, 0xfffe, 2},
        {"M-R\x00\x07"s, 0x0700, 1},       // no count: one byte
        {"M-R\x00\x07\r"s, 0x0700, 1},     // PRINT#'s carriage return is no count
        {"M-R\x00\x07\x0d\r"s, 0x0700, 13},
        {"M-R\x00\x07\x00"s, 0x0700, 256},
    };
    for (const auto& r : reads) {
        auto m = std::get<cmd::MemoryRead>(parse(r.bytes));
        EXPECT_EQ(m.address, r.address);
        EXPECT_EQ(m.count, r.count);
    }
    EXPECT_EQ(std::get<cmd::MemoryExecute>(parse("M-E\x00\x03"s)).address, 0x0300);
    for (const std::string& shortOne : {"M-W\x00\x05"s, "M-R\x00"s, "M-E\x03"s})
        EXPECT_EQ(std::get<cmd::Refused>(parse(shortOne)).error, DriveStatus::kSyntaxError);
    // The command buffer's limit holds for them too.
    EXPECT_EQ(std::get<cmd::Refused>(util_parseDriveCommand({'M', '-', 'W', 0, 5, 0}, true)).error,
              DriveStatus::kLineTooLong);
}

TEST(DriveCommandBytes, BlockCommandsTakeTheirNumbers) {
    const struct {
        std::string text;
        int channel, drive, track, sector;
        bool user;
    } reads[] = {
        {"U1: 2 0 18 0\r", 2, 0, 18, 0, true},  // as PRINT#15,"U1:";2;0;18;0 sends it
        {"U1:5,0,1,20", 5, 0, 1, 20, true},
        {"UA 3 0 35 16", 3, 0, 35, 16, true},
        {"B-R:2 0 18 1", 2, 0, 18, 1, false},
        {"B-R 2,0,18,1", 2, 0, 18, 1, false},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        auto b = std::get<cmd::BlockRead>(parse(r.text));
        EXPECT_EQ(std::tie(b.channel, b.drive, b.track, b.sector, b.user),
                  std::tie(r.channel, r.drive, r.track, r.sector, r.user));
    }
    auto w = std::get<cmd::BlockWrite>(parse("U2 2 0 18 0"));
    EXPECT_EQ(std::tie(w.channel, w.track, w.user), std::make_tuple(2, 18, true));
    auto p = std::get<cmd::BlockPointer>(parse("B-P:2,144"));
    EXPECT_EQ(std::tie(p.channel, p.position), std::make_tuple(2, 144));
    for (const char* bad : {"U1 2 0 18", "B-R", "U1 2 0 256 0", "B-P 2 X", "U2:"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(std::get<cmd::Refused>(parse(bad)).error, DriveStatus::kSyntaxError);
    }
    // Text commands: a 00h byte is refused.
    EXPECT_EQ(std::get<cmd::Refused>(parse("U1 2 0 18 0\0"s)).error, DriveStatus::kBadName);
}

}  // namespace
