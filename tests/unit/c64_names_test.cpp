// Names as the C64 sees and types them: the PETSCII form of host names, their cut to 16 made
// unique, and the 1541's syntax of file names and channel-15 commands.

#include <gtest/gtest.h>

#include "fs/dir_list.h"
#include "fs/petscii_name.h"
#include "protocol/drive_command.h"
#include "protocol/file_name.h"

namespace {

TEST(PetsciiName, HostNamesAsAC64TypesThem) {
    const struct {
        std::string host, c64;
    } cases[] = {
        {"hello.prg", "HELLO.PRG"},
        {"Hello World!", "HELLO WORLD!"},
        {"a_b^c[1]@2", "A_B^C[1]@2"},
        {"sub/deep/n", "SUB?DEEP?N"},
        {"say \"hi\", me: now", "SAY ?HI?? ME? NOW"},
        {"back\\slash`{|}~", "BACK?SLASH?????"},
        {"caf\xc3\xa9.prg", "CAF?.PRG"},           // one placeholder per UTF-8 character
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "??"},   // three and four bytes
        {"\xe9t\xe9", "?T?"},                      // Latin-1 bytes, each on its own
        {"tab\there\x7f", "TAB?HERE?"},
        {"\xc3", "?"},                             // a sequence cut short
    };
    for (const auto& c : cases) EXPECT_EQ(util_hostToPetscii(c.host), c.c64) << c.host;
}

TEST(PetsciiName, C64NamesAsHostNames) {
    const struct {
        std::string c64, host;
    } cases[] = {
        {"HELLO.PRG", "hello.prg"},
        {"\xc8\xc9 THERE", "HI there"},  // shifted letters are capitals
        {"A_B^C", "a_b^c"},
        {"A/B\\C\"D", "a_b_c_d"},
        {".HIDDEN", "_hidden"},
        {"..", "_."},
        {std::string("NUL\0X", 5), "nul_x"},
    };
    for (const auto& c : cases) EXPECT_EQ(util_petsciiToHost(c.c64), c.host) << c.c64;
}

TEST(DirListNames, HostNamesAreCutToSixteenAndKeptApart) {
    DirList list;
    const char* names[] = {"short.prg",
                           "a very long file name.prg",
                           "a very long file name, part 2.prg",
                           "Short.PRG",
                           "a very long file name, part 3.prg",
                           "sixteen-chars-ab",
                           "A VERY LONG FILE#1"};
    for (const char* n : names) list.addHost(n, 1, " PRG ");
    const char* c64[] = {"SHORT.PRG", "A VERY LONG FILE", "A VERY LONG FI#1", "SHORT.PRG#1", "A VERY LONG FI#2",
                         "SIXTEEN-CHARS-AB", "A VERY LONG FI#3"};
    int i = 0;
    for (DirEntry* e = list.first(); e; e = list.next(e), ++i) {
        EXPECT_STREQ(e->getName(), names[i]);  // the window shows the real name
        EXPECT_STREQ(e->getC64Name(), c64[i]) << names[i];
    }
    // Names from inside an image are PETSCII already and stay as they are.
    EXPECT_STREQ(list.add("lower", 1, " PRG ")->getC64Name(), "lower");
}

TEST(DirListNames, BlocksFreeKeepToWhatTheLineShows) {
    DirList list;
    list.setHeader("X", 70000);
    EXPECT_EQ(list.getBlocksFree(), 65535u);
    list.setHeader("X", 664);
    EXPECT_EQ(list.getBlocksFree(), 664u);
}

TEST(FileNameSyntax, NamesAsA1541TakesThem) {
    using C = DriveStatus::Code;
    const struct {
        const char* name;
        const char* pattern;
        char type, mode;
        bool directory;
        C error;
    } cases[] = {
        {"HELLO", "HELLO", 0, 'R', false, C::kOk},
        {"0:HELLO", "HELLO", 0, 'R', false, C::kOk},
        {":HELLO", "HELLO", 0, 'R', false, C::kOk},
        {"HELLO,P,R", "HELLO", 'P', 'R', false, C::kOk},
        {"README,S,R", "README", 'S', 'R', false, C::kOk},
        {"README,SEQ,READ", "README", 'S', 'R', false, C::kOk},
        {"DATA,R", "DATA", 0, 'R', false, C::kOk},  // one suffix R is the read mode
        {"DATA,R,R", "DATA", 'R', 'R', false, C::kOk},
        {"NEW,S,W", "NEW", 'S', 'W', false, C::kOk},
        {"LOG,A", "LOG", 0, 'A', false, C::kOk},
        {"@0:OLD", "OLD", 0, 'W', false, C::kOk},
        {"?ELLO*", "?ELLO*", 0, 'R', false, C::kOk},
        {"1:HELLO", "", 0, 'R', false, C::kDriveNotReady},
        {"X:HELLO", "", 0, 'R', false, C::kBadName},
        {"HELLO,X", "HELLO", 0, 'R', false, C::kBadName},
        {"HELLO,R,P", "HELLO", 'R', 'R', false, C::kBadName},
        {"HELLO,P,R,S", "HELLO", 'P', 'R', false, C::kBadName},
        {"HELLO,", "HELLO", 0, 'R', false, C::kBadName},
        {"0:", "", 0, 'R', false, C::kNoName},
        {",P", "", 'P', 'R', false, C::kNoName},
        {"$", "*", 0, 'R', true, C::kOk},
        {"$0", "*", 0, 'R', true, C::kOk},
        {"$:H*", "H*", 0, 'R', true, C::kOk},
        {"$0:H*", "H*", 0, 'R', true, C::kOk},
        {"$:*=P", "*", 'P', 'R', true, C::kOk},
        {"$:=D", "*", 'D', 'R', true, C::kOk},
        {"$:G*=S", "G*", 'S', 'R', true, C::kOk},
        {"$:*=X", "*", 0, 'R', true, C::kBadName},
        {"$X", "*", 0, 'R', true, C::kBadName},
    };
    for (const auto& c : cases) {
        FileName f = util_parseFileName(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.error, c.error);
        if (c.error != C::kOk && c.error != C::kNoName) continue;
        EXPECT_EQ(f.pattern, c.pattern);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.directory, c.directory);
    }
}

// What a parsed command is, as one of its kinds with what matters of it: the steps of a
// change of directory, the status of a refused one.
struct Parsed {
    std::string kind;
    bool fromRoot = false;
    std::vector<std::pair<bool, std::string>> steps;
    DriveStatus::Code error = DriveStatus::kOk;
    bool operator==(const Parsed&) const = default;
};

Parsed parsed(const std::string& text) {
    DriveCommand d = util_parseDriveCommand(std::vector<uint8_t>(text.begin(), text.end()));
    Parsed p;
    if (auto* cd = std::get_if<cmd::ChangeDirectory>(&d)) {
        p.kind = "cd";
        p.fromRoot = cd->fromRoot;
        for (const Drive::Step& s : cd->steps) p.steps.push_back({s.up, s.pattern});
    } else if (auto* r = std::get_if<cmd::Refused>(&d)) {
        p.kind = "refused";
        p.error = r->error;
    } else if (std::holds_alternative<cmd::Initialize>(d)) {
        p.kind = "initialize";
    } else if (std::holds_alternative<cmd::Reset>(d)) {
        p.kind = "reset";
    } else if (std::holds_alternative<cmd::Accepted>(d)) {
        p.kind = "accepted";
    } else if (std::holds_alternative<cmd::Unknown>(d)) {
        p.kind = "unknown";
    } else if (std::holds_alternative<cmd::Empty>(d)) {
        p.kind = "empty";
    }
    return p;
}

TEST(DriveCommandSyntax, CommandsOfChannel15) {
    const struct {
        std::string text;
        Parsed expected;
    } cases[] = {
        {"CD:GAMES", {"cd", false, {{false, "GAMES"}}}},
        {"CD:GAMES\r", {"cd", false, {{false, "GAMES"}}}},
        {"CD/GAMES/", {"cd", false, {{false, "GAMES"}}}},
        {"CD0:G*", {"cd", false, {{false, "G*"}}}},
        {"CD:/", {"cd", true, {}}},
        {"CD//", {"cd", true, {}}},
        {"CD//C:/GAMES", {"cd", true, {{false, "C:"}, {false, "GAMES"}}}},
        {"CD:\x5f", {"cd", false, {{true, ""}}}},
        {"CD\x5f", {"cd", false, {{true, ""}}}},
        {"CD:..", {"cd", false, {{true, ""}}}},
        {"CD/C:/GAMES/DISK.D64/", {"cd", false, {{false, "C:"}, {false, "GAMES"}, {false, "DISK.D64"}}}},
        {"CD:../\x5f/X", {"cd", false, {{true, ""}, {true, ""}, {false, "X"}}}},
        {"CD:X\rY", {"cd", false, {{false, "X"}}}},
        {"CD", {"refused", false, {}, DriveStatus::kNoName}},
        {"CD:", {"refused", false, {}, DriveStatus::kNoName}},
        {"CDX", {"refused", false, {}, DriveStatus::kSyntaxError}},
        {std::string("CD:A\0B", 6), {"refused", false, {}, DriveStatus::kBadName}},
        {std::string("I\r\0", 3), {"refused", false, {}, DriveStatus::kBadName}},
        {"I", {"initialize", false, {}}},
        {"I0\r", {"initialize", false, {}}},
        {"UI", {"reset", false, {}}},
        {"UJ", {"reset", false, {}}},
        {"UI-", {"accepted", false, {}}},
        {"N:DISK,01", {"unknown", false, {}}},
        {"UX", {"unknown", false, {}}},
        {"", {"empty", false, {}}},
        {"\r", {"empty", false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text), c.expected);
    }
}

}  // namespace
