// The names and commands with which the C64 writes, taken apart as a 1541 takes them.

#include <gtest/gtest.h>

#include "protocol/drive_command.h"
#include "protocol/file_name.h"

namespace {

// A writing command as its letters ("" for a refused one), its names (a rename's new name
// first) and the status it was refused with.
struct Writing {
    std::string kind;
    std::vector<std::string> names;
    DriveStatus::Code error = DriveStatus::kOk;
};

struct WritingOf {
    Writing operator()(const cmd::Scratch& c) const { return {"S", c.patterns, DriveStatus::kOk}; }
    Writing operator()(const cmd::Rename& c) const { return {"R", {c.to, c.from}, DriveStatus::kOk}; }
    Writing operator()(const cmd::MakeDirectory& c) const { return {"MD", {c.name}, DriveStatus::kOk}; }
    Writing operator()(const cmd::RemoveDirectory& c) const { return {"RD", {c.name}, DriveStatus::kOk}; }
    Writing operator()(const cmd::Refused& c) const { return {"", {}, c.error}; }
    Writing operator()(const auto&) const { return {"?", {}, DriveStatus::kOk}; }
};

TEST(WriteCommandSyntax, ScratchRenameAndDirectories) {
    using Names = std::vector<std::string>;
    const struct {
        std::string text;
        const char* kind;  // "" for a refused command
        Names names;
        DriveStatus::Code error;
    } cases[] = {
        {"S:GAME", "S", {"GAME"}, DriveStatus::kOk},
        {"S0:G*,0:NOTES,X?Z\r", "S", {"G*", "NOTES", "X?Z"}, DriveStatus::kOk},
        {"SCRATCH:OLD", "S", {"OLD"}, DriveStatus::kOk},
        {"S:A,,B", "", {}, DriveStatus::kNoName},
        {"S", "", {}, DriveStatus::kNoName},
        {"S:", "", {}, DriveStatus::kNoName},
        {std::string("S:A\0B", 5), "", {}, DriveStatus::kBadName},
        {"R:NEW=OLD", "R", {"NEW", "OLD"}, DriveStatus::kOk},
        {"R0:NEW=0:OLD", "R", {"NEW", "OLD"}, DriveStatus::kOk},
        {"RENAME:NEW=OLD", "R", {"NEW", "OLD"}, DriveStatus::kOk},
        {"R:NEW", "", {}, DriveStatus::kSyntaxError},
        {"R:=OLD", "", {}, DriveStatus::kNoName},
        {"MD:GAMES", "MD", {"GAMES"}, DriveStatus::kOk},
        {"MD0:GAMES", "MD", {"GAMES"}, DriveStatus::kOk},
        {std::string("MD:\0", 4), "", {}, DriveStatus::kBadName},
        {"RD:GAMES", "RD", {"GAMES"}, DriveStatus::kOk},
        {"RD:", "", {}, DriveStatus::kNoName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Writing w = std::visit(WritingOf(), util_parseDriveCommand(std::vector<uint8_t>(c.text.begin(), c.text.end())));
        EXPECT_EQ(w.kind, c.kind);
        EXPECT_EQ(w.error, c.error);
        EXPECT_EQ(w.names, c.names);
    }
}

TEST(WriteCommandSyntax, TheReplaceMarkOfAName) {
    const struct {
        const char* text;
        std::string pattern;
        bool replace;
        char mode;
    } cases[] = {
        {"GAME", "GAME", false, 'R'},
        {"@0:GAME", "GAME", true, 'W'},
        {"@:GAME,P,W", "GAME", true, 'W'},
        {"0:NOTES,S,A", "NOTES", false, 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FileName f = util_parseFileName(c.text);
        EXPECT_EQ(f.error, DriveStatus::kOk);
        EXPECT_EQ(f.pattern, c.pattern);
        EXPECT_EQ(f.replace, c.replace);
        EXPECT_EQ(f.mode, c.mode);
    }
}

}  // namespace
