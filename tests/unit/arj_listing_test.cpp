#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/arj_listing.h"

namespace {

const char* const kHead[] = {
    "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n",
    "\n",
    "Processing archive: /tmp/x/archive.arj\n",
    "Archive created: 2026-12-22 13:52:27, modified: 2026-12-22 13:52:27\n",
    "Filename       Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n",
    "------------ ---------- ---------- ----- ----------------- -------------- -----\n",
};
const char* const kTail[] = {
    "------------ ---------- ---------- -----\n",
    "     2 files        254        254 1.000 \n",
};

std::vector<std::string> listing(std::vector<std::string> members) {
    std::vector<std::string> lines(std::begin(kHead), std::end(kHead));
    lines.insert(lines.end(), members.begin(), members.end());
    lines.insert(lines.end(), std::begin(kTail), std::end(kTail));
    return lines;
}

// A member line as the tool writes it: name column, blank, size right-aligned in 10.
std::string line(const std::string& name, const std::string& size) {
    std::string s = name;
    s.resize(12, ' ');
    std::string field = std::string(10 - size.size(), ' ') + size;
    return s + " " + field + "        254 1.000 26-12-22 13:52:27 -rw-r--r-- ---   0  \n";
}

struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, int64_t>> expected;
};

TEST(ArjListing, ColumnParser) {
    const Case cases[] = {
        {"members in order", listing({line("E0", "0"), line("ONE", "1"), line("B508", "508")}),
         {{"E0", 0}, {"ONE", 1}, {"B508", 508}}},
        {"trailing blanks of the name column are dropped", listing({"TEST.TXT            3\n"}), {{"TEST.TXT", 3}}},
        {"a name filling all 12 characters is whole", listing({line("ABCDEFGHIJKL", "254")}),
         {{"ABCDEFGHIJKL", 254}}},
        {"blanks inside the column belong to the name", listing({line("A B.TXT", "10")}), {{"A B.TXT", 10}}},
        {"a member named like a switch", listing({line("-x", "4")}), {{"-x", 4}}},
        {"a '-' second character ends the list",
         listing({line("FIRST", "1"), line("A-B.TXT", "3"), line("BEHIND", "5")}), {{"FIRST", 1}}},
        {"no separator line: nothing", {"ARJ32 v 3.10\n", line("E0", "0"), line("ONE", "1")}, {}},
        {"only the heading separator: members to the end", {kHead[5], line("E0", "0"), line("ONE", "1")},
         {{"E0", 0}, {"ONE", 1}}},
        {"summary lines behind the closing separator are not read",
         {kHead[5], line("E0", "0"), kTail[0], line("LATE", "9")}, {{"E0", 0}}},
        {"a name too long for the column, figures on the next line",
         listing({"with blank.txt \n", line("", "14"), line("AFTER", "2")}), {{"with blank.txt", 14}, {"AFTER", 2}}},
        {"a long name without figures keeps the column rule", listing({"abcdefghijklmno \n"}), {{"abcdefghijkl", 0}}},
        {"a size that is no number counts 0", listing({"BAD          xyz\n", "SHORT\n"}), {{"BAD", 0}, {"SHORT", 0}}},
        {"the size stops at the first non-digit", listing({"MIXED          12x4\n"}), {{"MIXED", 12}}},
        {"carriage returns are line ends", listing({"CR.TXT              7\r\n"}), {{"CR.TXT", 7}}},
        {"an empty line is a member with no name", listing({"\n", line("ONE", "1")}), {{"", 0}, {"ONE", 1}}},
        {"sizes beyond 16 bits are kept whole", listing({line("HUGE", "4294967296")}), {{"HUGE", 4294967296}}},
        {"an empty listing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int64_t>> got;
        for (const ArchiveMember& m : util_parseArjListing(c.lines)) got.emplace_back(m.name, m.size);
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
