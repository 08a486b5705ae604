// Every loadable file of disk images, tape images and Lynx archives made by the tools of the
// field, loaded end to end by the virtual C64 over the simulated bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image_support.h"
#include "test_support.h"

namespace {

constexpr int kFileNotFound = 4;  // the tool's exit status for ?FILE NOT FOUND

std::string c64Tool() { return binDir() + "/iecdrive-c64"; }

// The virtual C64 on drive C (the directory root) with image, which lies in the root,
// entered, running `command`; gives the tool's exit status. Its standard output goes to `out`.
int c64(const TempDir& root, const std::string& image, const std::vector<std::string>& command,
        const std::string& out = "/dev/null") {
    std::vector<std::string> argv = {c64Tool(), "--drive", "C=" + root.path(), "--cd", "C:", "--cd", image};
    argv.insert(argv.end(), command.begin(), command.end());
    return runTool(argv, ToolRun::output(out));
}

// LOAD"name",8; the loaded bytes land in out.
int load(const TempDir& root, const std::string& image, const std::string& name, const std::string& out) {
    return c64(root, image, {"load", name, "-o", out});
}

struct Loadable {
    std::string image;  // as listed in the DOS directory
    std::string name;   // as listed inside it
    std::string bytes;  // what the C64 must receive
};

// A disk with programs of three bytes (the shortest a LOAD completes), of whole blocks and
// across many blocks, a locked one, a full 16-character name, a SEQ file beside them; a
// gzip'd copy of it; a Lynx archive whose last member is not padded; a tape image built byte
// by byte.
std::vector<Loadable> makeFixtures(const TempDir& root) {
    std::vector<Loadable> want;
    const std::pair<const char*, size_t> programs[] = {
        {"three", 3}, {"block", 254}, {"two", 508}, {"long", 20000}, {"sixteen-chars-ab", 777}, {"locked", 300},
    };
    std::vector<std::string> cmd = {"cc1541", "-q", "-n", "games", "-i", "xy 2a"};
    for (size_t i = 0; i < std::size(programs); ++i) {
        std::string data = root / ("d" + std::to_string(i));
        writeFile(data, testBytes(programs[i].second, 100 + static_cast<unsigned>(i)));
        if (i == 5) cmd.push_back("-P");
        cmd.insert(cmd.end(), {"-f", programs[i].first, "-w", data});
        std::string listed = programs[i].first;
        for (char& c : listed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        want.push_back({"GAME.D64", listed, testBytes(programs[i].second, 100 + static_cast<unsigned>(i))});
        want.push_back({"PACKED.GZ", listed, want.back().bytes});
    }
    writeFile(root / "notes", std::string("text"));
    cmd.insert(cmd.end(), {"-T", "SEQ", "-f", "notes", "-w", root / "notes", root / "game.d64"});
    EXPECT_EQ(runTool(cmd), 0);
    EXPECT_EQ(gzipFile(root / "game.d64", root / "packed.gz"), 0);

    makeDir(root / "lynx");
    const std::pair<const char*, size_t> members[] = {{"intro.prg", 3000}, {"main.prg", 508}, {"end.prg", 7}};
    std::vector<std::string> lynx = {"cbmconvert", "-v0", "-L", "../archive.lnx", "-n"};
    for (size_t i = 0; i < std::size(members); ++i) {
        writeFile(root / "lynx/" + members[i].first, testBytes(members[i].second, 200 + static_cast<unsigned>(i)));
        lynx.push_back(members[i].first);
    }
    EXPECT_EQ(runTool(lynx, ToolRun::in(root / "lynx")), 0);
    makeDir(root / "lynx/out");
    EXPECT_EQ(runTool({"cbmconvert", "-v0", "-N", "-l", "../../archive.lnx"}, ToolRun::in(root / "lynx/out")), 0);
    for (const auto& [file, size] : members) {
        std::string listed = std::string(file).substr(0, std::string(file).find('.'));
        for (char& c : listed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        want.push_back({"ARCHIVE.LNX", listed, readFile(root / "lynx/out/" + file)});
    }

    std::string program = testBytes(1000, 300);
    std::string tape(64 + 32, '\0');
    tape.replace(0, 20, "C64S tape image file");
    tape[0x22] = 1;
    tape.replace(0x28, 24, "TAPE                    ");
    const unsigned char slot[] = {1, 0x82, 0x01, 0x08, 0xE9, 0x0B, 0, 0, 96, 0, 0, 0};  // 0801-0BE9 at 96
    tape.replace(64, sizeof slot, reinterpret_cast<const char*>(slot), sizeof slot);
    tape.replace(64 + 16, 16, "TAPEGAME        ");
    writeFile(root / "tape.t64", tape + program);
    want.push_back({"TAPE.T64", "TAPEGAME", "\x01\x08" + program});
    return want;
}

}  // namespace

TEST(ImagesThroughTheC64, EveryLoadableFileArrivesByteForByte) {
    TempDir root;
    std::vector<Loadable> files = makeFixtures(root);
    for (const Loadable& f : files) {
        std::string out = root / "loaded";
        std::remove(out.c_str());
        ASSERT_EQ(load(root, f.image, f.name, out), 0) << f.image << " " << f.name;
        EXPECT_EQ(readFile(out), f.bytes) << f.image << " " << f.name;
    }
}

TEST(ImagesThroughTheC64, FilesThatCannotBeLoadedAreNotFound) {
    TempDir root;
    makeFixtures(root);
    for (const char* name : {"NOTES", "MISSING"})
        EXPECT_EQ(load(root, "GAME.D64", name, root / "x"), kFileNotFound) << name;
    EXPECT_EQ(load(root, "TAPE.T64", "TAPE", root / "x"), kFileNotFound);
    EXPECT_EQ(load(root, "ARCHIVE.LNX", "INTR", root / "x"), kFileNotFound);
}

// What the tool's read (OPEN 2,8,2,"NAME,R", then GET#2 to the end) and load give for files
// of each type: a read channel opens what the name asks for, a LOAD programs unless the name
// gives the type.
TEST(ImagesThroughTheC64, ReadAndLoadByType) {
    TempDir root;
    std::vector<Loadable> files = makeFixtures(root);
    const std::string tapeGame = files.back().bytes;
    const std::string intro = std::find_if(files.begin(), files.end(), [](const Loadable& f) {
                                  return f.name == "INTRO";
                              })->bytes;
    const struct {
        const char* image;
        const char* command;
        const char* name;
        int exit;
        std::string out, err;  // err: a line the C64's side prints
    } cases[] = {
        {"GAME.D64", "read", "NOTES,S", 0, "text", ""},
        {"GAME.D64", "read", "NOTES", 0, "text", ""},
        {"GAME.D64", "read", "NOTES,P", 7, "", "64,FILE TYPE MISMATCH,00,00\n"},
        {"PACKED.GZ", "read", "NOTES,S", 0, "text", ""},
        {"GAME.D64", "load", "NOTES,S", 0, "text", ""},
        {"GAME.D64", "load", "NOTES", kFileNotFound, "", "?FILE NOT FOUND  ERROR\n"},
        {"TAPE.T64", "read", "TAPEGAME", 0, tapeGame, ""},
        {"ARCHIVE.LNX", "read", "INTRO,P", 0, intro, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.command + " " + c.name);
        ToolRun run = ToolRun::output(root / "out");
        run.errFile = root / "err";
        EXPECT_EQ(runTool({c64Tool(), "--drive", "C=" + root.path(), "--cd", "C:", "--cd", c.image, c.command, c.name},
                          run),
                  c.exit);
        EXPECT_EQ(readFile(root / "out"), c.out);
        std::string err = readFile(root / "err");  // the drive's log too
        if (!c.err.empty()) {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
    }
}

TEST(ImagesThroughTheC64, ListingShowsWhatTheToolsPutIn) {
    TempDir root;
    makeFixtures(root);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"GAME.D64",
         {"0 \"GAMES{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}{$A0}\" XY 2A\n",
          "1    \"THREE\"            PRG \n", "79   \"LONG\"             PRG \n", "4    \"SIXTEEN-CHARS-AB\" PRG \n",
          "2    \"LOCKED\"           PRG<\n", "1    \"NOTES\"            SEQ \n",
          "\n574 BLOCKS FREE.\n"}},  // 664 less 1 + 1 + 2 + 79 + 4 + 2 and 1 for NOTES
        {"ARCHIVE.LNX", {"0 \"ARCHIVE.LNX     \"", "12   \"INTRO\"            PRG \n", "1    \"END\"              PRG \n"}},
        {"TAPE.T64", {"0 \"TAPE                    \"", "4    \"TAPEGAME\"         PRG \n"}},
    };
    for (const auto& [image, lines] : cases) {
        std::string out = root / "listing";
        ASSERT_EQ(c64(root, image, {"list"}, out), 0);
        std::string listing = readFile(out);
        for (const std::string& line : lines)
            EXPECT_NE(listing.find(line), std::string::npos) << image << ": " << line << "\n" << listing;
    }
}
