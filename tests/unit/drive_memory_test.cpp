// The drive's RAM as M-W and M-R reach it, and the table that recognises drive code.

#include <gtest/gtest.h>

#include "protocol/drive_memory.h"
#include "protocol/loader_table.h"

namespace {

TEST(DriveMemory, RamIsMirroredAsA1541DecodesItAndTheRestReadsZero) {
    DriveMemory m;
    m.write(0x0123, 0xaa);
    m.write(0x07ff, 0x55);
    const struct {
        uint16_t address;
        uint8_t value;
    } reads[] = {
        {0x0123, 0xaa}, {0x0923, 0xaa}, {0x1123, 0xaa}, {0x2123, 0xaa}, {0x7123, 0xaa},  // RAM and its mirrors
        {0x07ff, 0x55}, {0x0fff, 0x55}, {0x17ff, 0x55},
        {0x1923, 0x00}, {0x1c00, 0x00}, {0x7923, 0x00},  // the interface chips
        {0x8123, 0x00}, {0xfffe, 0x00}, {0xffff, 0x00},  // the ROM
    };
    for (const auto& r : reads) EXPECT_EQ(m.read(r.address), r.value) << std::hex << r.address;
    // Writes outside RAM change nothing; a mirror writes RAM.
    m.write(0xc000, 1);
    m.write(0x1900, 1);
    EXPECT_EQ(m.read(0xc000), 0);
    EXPECT_EQ(m.read(0x0100), 0);
    m.write(0x0900, 7);
    EXPECT_EQ(m.read(0x0100), 7);
    // A read wraps at FFFFh.
    EXPECT_EQ(m.read(0xffff, 2), (std::vector<uint8_t>{0x00, 0x00}));
    m.reset();
    EXPECT_EQ(m.read(0x0123), 0);
}

TEST(DriveMemory, WhatWasWrittenIsKnownByItsRangeAndHash) {
    DriveMemory m;
    uint16_t first = 0, last = 0;
    EXPECT_FALSE(m.written(first, last));
    m.write(0x0400, 1);
    m.write(0x0300, 2);
    m.load(0x0700, std::vector<uint8_t>(256, 9).data(), 256);  // the drive's own: not counted
    ASSERT_TRUE(m.written(first, last));
    EXPECT_EQ(first, 0x0300);
    EXPECT_EQ(last, 0x0400);
    EXPECT_EQ(m.read(0x0700), 9);
    const uint32_t before = m.hash(first, last);
    m.write(0x0350, 3);
    EXPECT_NE(m.hash(first, last), before);
    // The FNV-1a hash of one 00h byte.
    EXPECT_EQ(DriveMemory().hash(0, 0), 0x050c5d1fu);
}

TEST(LoaderTable, FindsCodeByAddressAndHashOnly) {
    const LoaderTable::Entry entries[] = {{0x0300, 0x12345678, "first"}, {0x0500, 0x12345678, "second"}};
    LoaderTable table(entries);
    ASSERT_NE(table.find(0x0500, 0x12345678), nullptr);
    EXPECT_STREQ(table.find(0x0500, 0x12345678)->name, "second");
    EXPECT_EQ(table.find(0x0300, 0x12345679), nullptr);
    EXPECT_EQ(table.find(0x0400, 0x12345678), nullptr);
    EXPECT_EQ(LoaderTable::known().find(0x0300, 0x12345678), nullptr);
}

}  // namespace
