// The C64 in charge of the drive, end to end through the virtual C64: the status channel
// after every command, changes of directory from the C64, names as a 1541 takes them, the
// directory's patterns and filters, host names a C64 can type, and read channels.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bus_support.h"
#include "c64/basic_list.h"
#include "fs/drive.h"

namespace {

using Step = C64Device::Step;
using Outcome = C64Device::Outcome;

const std::string kOk = "00, OK,00,00\r";
const std::string kNotFound = "62,FILE NOT FOUND,00,00\r";

// C: with GAMES (holding HELLO.PRG), README.TXT and a program HELLO, entered.
class C64InCharge : public ::testing::Test {
protected:
    C64InCharge() {
        makeDir(rig.dir / "games");
        writeFile(rig.dir / "games/hello.prg", "\x01\x08" "IN GAMES");
        writeFile(rig.dir / "readme.txt", "just text\r");
        writeFile(rig.dir / "hello", "\x01\x08" "HELLO");
        rig.enter("C:");
        status();  // the start-up message
    }
    // OPEN 15,8,15,"TEXT":INPUT#15: the status after the command.
    std::string command(const std::string& text) { return bytesOf(rig.session->perform(C64Device::statusProgram(text)).bytes); }
    std::string status() { return command(""); }
    std::string listing(const std::string& name) { return util_listBasic(rig.session->load(name).bytes); }

    BusRig rig;
};

TEST_F(C64InCharge, EveryCommandLeavesItsStatus) {
    const std::string version = std::string("73,IECDRIVE V") + IECDRIVE_VERSION + ",00,00\r";
    const struct {
        std::string text, status, path;
    } cases[] = {
        {"CD:GAMES", kOk, "C:/GAMES/"},
        {"CD:\x5f", kOk, "C:/"},
        {"CD/GAMES/", kOk, "C:/GAMES/"},
        {"CD:..", kOk, "C:/"},
        {"CD:G*", kOk, "C:/GAMES/"},
        {"CD//", kOk, ""},
        {"CD:C:/GAMES", kOk, "C:/GAMES/"},
        {"CD:/", kOk, ""},
        {"CD/C:/", kOk, "C:/"},
        {"CD:NOPE", kNotFound, "C:/"},
        {"CD:README.TXT", kNotFound, "C:/"},      // a plain file cannot be entered
        {"CD:GAMES/NOPE", kNotFound, "C:/"},      // all or nothing
        {"CD:../GAMES/NOPE", kNotFound, "C:/"},   // back where it was, after going up too
        {"CD:", "34,SYNTAX ERROR,00,00\r", "C:/"},
        {"CDX", "30,SYNTAX ERROR,00,00\r", "C:/"},
        {"I", kOk, "C:/"},
        {"UI", version, "C:/"},
        {"UJ", version, "C:/"},
        {"N:DISK,01", "31,SYNTAX ERROR,00,00\r", "C:/"},
        {std::string(300, 'C'), "32,SYNTAX ERROR,00,00\r", "C:/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(command(c.text), c.status);
        EXPECT_EQ(rig.drive().getPath(), c.path);
        EXPECT_EQ(status(), kOk);  // read once, the status is 00
    }
    // A command sent with PRINT#15 ends at its carriage return.
    rig.session->perform({{Step::kOpen, 8, 15, ""}, {Step::kPrint, 8, 15, "CD:GAMES\r"}, {Step::kClose, 8, 15, ""}});
    EXPECT_EQ(rig.drive().getPath(), "C:/GAMES/");
    EXPECT_EQ(status(), kOk);
}

TEST_F(C64InCharge, IReadsTheDirectoryAgainAndAVanishedOneIsNotReady) {
    makeDir(rig.dir / "gone");
    EXPECT_EQ(command("CD:GONE"), kNotFound);  // not in the snapshot yet
    EXPECT_EQ(command("I"), kOk);
    EXPECT_EQ(command("CD:GONE"), kOk);
    writeFile(rig.dir / "gone/new", "NEW");
    EXPECT_EQ(rig.session->load("NEW").outcome, Outcome::kFileNotFound);  // the old snapshot
    EXPECT_EQ(command("I"), kOk);
    EXPECT_EQ(bytesOf(rig.session->load("NEW").bytes), "NEW");
    ASSERT_EQ(std::remove((rig.dir / "gone/new").c_str()), 0);
    ASSERT_EQ(rmdir((rig.dir / "gone").c_str()), 0);
    const std::string notReady = "74,DRIVE NOT READY,00,00\r";
    EXPECT_EQ(command("I"), notReady);
    EXPECT_EQ(rig.session->load("$").outcome, Outcome::kFileNotFound);
    EXPECT_EQ(status(), notReady);
    EXPECT_EQ(command("CD:X"), notReady);
    EXPECT_EQ(command("CD:\x5f"), kOk);  // going up still works
}

TEST_F(C64InCharge, NamesAsA1541TakesThem) {
    const struct {
        const char* name;
        std::string bytes, status;
    } cases[] = {
        {"HELLO", "\x01\x08" "HELLO", kOk},
        {"0:HELLO", "\x01\x08" "HELLO", kOk},
        {":HELLO", "\x01\x08" "HELLO", kOk},
        {"HELLO,P,R", "\x01\x08" "HELLO", kOk},
        {"?ELLO", "\x01\x08" "HELLO", kOk},
        {"H*", "\x01\x08" "HELLO", kOk},
        {"HELLO,S", "", "64,FILE TYPE MISMATCH,00,00\r"},
        {"HELLO,W", "", "33,SYNTAX ERROR,00,00\r"},  // a name for writing, given to LOAD
        {"@0:HELLO", "", "33,SYNTAX ERROR,00,00\r"},
        {"1:HELLO", "", "74,DRIVE NOT READY,00,00\r"},
        {"HELLO,X", "", "33,SYNTAX ERROR,00,00\r"},
        {"0:", "", "34,SYNTAX ERROR,00,00\r"},
        {"GAMES", "", kNotFound},  // a directory is no file
        {"NOPE", "", kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesOf(rig.session->load(c.name).bytes), c.bytes);
        EXPECT_EQ(status(), c.status);
    }
}

TEST_F(C64InCharge, DirectoryPatternsAndTypeFilters) {
    const std::string header = "0 \"C:              \"\n";
    // Each entry without its block count (a host directory's size varies).
    const std::string games = "\"GAMES\"            DIR \n";
    const std::string hello = "\"HELLO\"            PRG \n";
    const std::string readme = "\"README.TXT\"       PRG \n";
    const struct {
        const char* name;
        std::string entries;  // in the order the host lists them, checked one by one
        std::vector<std::string> absent;
    } cases[] = {
        {"$", "", {}},
        {"$0", "", {}},
        {"$:H*", hello, {games, readme}},
        {"$0:H*", hello, {games, readme}},
        {"$:?EADME.TXT", readme, {games, hello}},
        {"$:*=D", games, {hello, readme}},
        {"$:*=P", hello + readme, {games}},
        {"$:*=S", "", {games, hello, readme}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = listing(c.name);
        EXPECT_EQ(text.rfind(header, 0), 0u) << text;
        EXPECT_NE(text.find(" BLOCKS FREE.\n"), std::string::npos) << text;
        for (size_t at = 0; at < c.entries.size();) {
            size_t end = c.entries.find('\n', at) + 1;
            EXPECT_NE(text.find(c.entries.substr(at, end - at)), std::string::npos) << c.entries.substr(at, end - at) << text;
            at = end;
        }
        for (const std::string& line : c.absent) EXPECT_EQ(text.find(line), std::string::npos) << text;
        EXPECT_EQ(status(), kOk);
    }
    EXPECT_EQ(rig.session->load("$:*=X").outcome, Outcome::kFileNotFound);
    EXPECT_EQ(status(), "33,SYNTAX ERROR,00,00\r");
}

TEST_F(C64InCharge, LongAndLowerCaseHostNamesLoadByWhatTheC64Lists) {
    makeDir(rig.dir / "long");
    writeFile(rig.dir / "long/a very long file name.prg", "FIRST");
    writeFile(rig.dir / "long/a very long file name 2.prg", "SECOND");
    writeFile(rig.dir / "long/caf\xc3\xa9.prg", "UTF-8");
    EXPECT_EQ(command("I"), kOk);
    EXPECT_EQ(command("CD:LONG"), kOk);
    std::string text = listing("$");
    EXPECT_NE(text.find("\"A VERY LONG FILE\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"A VERY LONG FI#1\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"CAF?.PRG\""), std::string::npos) << text;
    // Whichever of the two cuts the host listed first keeps the plain one; both load.
    std::string plain = bytesOf(rig.session->load("A VERY LONG FILE").bytes);
    std::string numbered = bytesOf(rig.session->load("A VERY LONG FI#1").bytes);
    EXPECT_TRUE((plain == "FIRST" && numbered == "SECOND") || (plain == "SECOND" && numbered == "FIRST"))
        << plain << " / " << numbered;
    EXPECT_EQ(bytesOf(rig.session->load("CAF?.PRG").bytes), "UTF-8");
    EXPECT_EQ(rig.session->load("a very long file name.prg").outcome, Outcome::kFileNotFound);
}

TEST_F(C64InCharge, CdWalksIntoAGzippedDiskImageInsideAZipAndBackOut) {
    writeFile(rig.dir / "prog", "\x01\x08" "ON THE DISK");
    ASSERT_EQ(run("cc1541 -q -n walk -i w1 -f inner -w " + quote(rig.dir / "prog") + " " + quote(rig.dir / "disk.d64") +
                  " >/dev/null 2>&1"),
              0);
    ASSERT_EQ(run("cd " + quote(rig.dir.path()) + " && gzip disk.d64 && zip -q set.zip disk.d64.gz && rm disk.d64.gz"), 0);
    EXPECT_EQ(command("I"), kOk);  // the new files into the snapshot
    EXPECT_EQ(command("CD:SET.ZIP/DISK.D64.GZ"), kOk);
    EXPECT_EQ(rig.drive().getPath(), "C:/SET.ZIP/disk.d64.gz/");
    EXPECT_NE(listing("$").find("\" W1 "), std::string::npos);
    EXPECT_EQ(bytesOf(rig.session->load("INNER").bytes), "\x01\x08" "ON THE DISK");
    EXPECT_EQ(command("CD:\x5f"), kOk);
    EXPECT_EQ(rig.drive().getPath(), "C:/SET.ZIP/");
    EXPECT_EQ(command("CD:DISK*"), kOk);  // a pattern, as LOAD takes it
    EXPECT_EQ(command("CD:../.."), kOk);
    EXPECT_EQ(rig.drive().getPath(), "C:/");
    EXPECT_EQ(bytesOf(rig.session->load("HELLO").bytes), "\x01\x08" "HELLO");
}

TEST_F(C64InCharge, ReadChannelsSeveralAtOnceEachWithItsPosition) {
    writeFile(rig.dir / "a.seq", "ALPHA\r");
    writeFile(rig.dir / "b.seq", "BRAVO AND MORE\r");
    EXPECT_EQ(command("I"), kOk);
    const C64Device::Report& r = rig.session->perform({{Step::kOpen, 8, 2, "A.SEQ,R"},
                                                       {Step::kOpen, 8, 3, "0:B.SEQ,P,R"},
                                                       {Step::kInput, 8, 3, ""},
                                                       {Step::kInput, 8, 2, ""},
                                                       {Step::kInput, 8, 2, ""},  // at its end: nothing more
                                                       {Step::kClose, 8, 2, ""},
                                                       {Step::kClose, 8, 3, ""}});
    EXPECT_EQ(r.outcome, Outcome::kOk);
    EXPECT_EQ(bytesOf(r.bytes), "BRAVO AND MORE\rALPHA\r");
    // The tool's way: OPEN 2 with NAME,R, the status, GET# to the end.
    EXPECT_EQ(bytesOf(rig.session->perform(C64Device::readProgram("README.TXT")).bytes), kOk + "just text\r");
    EXPECT_EQ(bytesOf(rig.session->perform(C64Device::readProgram("NOPE")).bytes), kNotFound);
    EXPECT_EQ(bytesOf(rig.session->perform(C64Device::readProgram("A.SEQ,S")).bytes), "64,FILE TYPE MISMATCH,00,00\r");
    // Opened for writing, the channel reads nothing; C: is not writable here.
    EXPECT_EQ(bytesOf(rig.session->perform({{Step::kOpen, 8, 2, "NEW,S,W"}, {Step::kInput, 8, 2, ""}}).bytes), "");
    EXPECT_EQ(status(), "26,WRITE PROTECT ON,00,00\r");
}

// A disk image's files of every type, as a 1541 opens them: a read channel takes a file of
// the type its name gives or, with none, of any type; a LOAD takes a program unless the name
// gives another type; a REL file is listed but its records cannot be read as a stream.
TEST_F(C64InCharge, DiskImageFilesOpenByTheirTypes) {
    writeFile(rig.dir / "readme", std::string("SOME TEXT\r"));
    writeFile(rig.dir / "tool", std::string("USER BYTES"));
    writeFile(rig.dir / "game", std::string("\x01\x08" "GAME"));
    writeFile(rig.dir / "recs", std::string(254, 'R'));
    ASSERT_EQ(runTool({"cc1541", "-q", "-T", "SEQ", "-f", "readme", "-w", rig.dir / "readme", "-T", "USR", "-f", "tool",
                       "-w", rig.dir / "tool", "-f", "game", "-w", rig.dir / "game", "-T", "REL", "-f", "recs", "-w",
                       rig.dir / "recs", rig.dir / "disk.d64"}),
              0);
    EXPECT_EQ(command("I"), kOk);  // C: read again, with the disk
    rig.enter("DISK.D64");
    const std::string mismatch = "64,FILE TYPE MISMATCH,00,00\r";
    const struct {
        const char* name;
        std::string read;  // the status, then the bytes of OPEN 2,8,2,"NAME,R" and GET#2
        std::string load;  // the bytes of LOAD"NAME",8
        std::string loadStatus;
    } cases[] = {
        {"README,S", kOk + "SOME TEXT\r", "SOME TEXT\r", kOk},
        {"README", kOk + "SOME TEXT\r", "", mismatch},
        {"README,P", mismatch, "", mismatch},
        {"TOOL,U", kOk + "USER BYTES", "USER BYTES", kOk},
        {"TOOL", kOk + "USER BYTES", "", mismatch},
        {"GAME", kOk + "\x01\x08" "GAME", "\x01\x08" "GAME", kOk},
        {"GAME,P", kOk + "\x01\x08" "GAME", "\x01\x08" "GAME", kOk},
        {"GAME,S", mismatch, "", mismatch},
        {"RECS", mismatch, "", mismatch},
        {"RECS,R", mismatch, "", mismatch},
        {"R*", kOk + "SOME TEXT\r", "", mismatch},  // README comes first; no program matches
        {"NONE,S", kNotFound, "", kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesOf(rig.session->perform(C64Device::readProgram(c.name)).bytes), c.read);
        EXPECT_EQ(bytesOf(rig.session->load(c.name).bytes), c.load);
        EXPECT_EQ(status(), c.loadStatus);
    }
    const std::string list = listing("$");
    EXPECT_NE(list.find("\"RECS\"             REL "), std::string::npos) << list;
}

TEST_F(C64InCharge, MoreChannelsThanTheDriveHasGiveNoChannel) {
    // The status read without OPEN 15 and CLOSE 15, which would close every channel.
    auto peek = [&] { return bytesOf(rig.session->perform({{Step::kInput, 8, 15, ""}}).bytes); };
    std::vector<Step> steps;
    for (int sa = 2; sa < 2 + Protocol::kMaxDataChannels; ++sa) steps.push_back({Step::kOpen, 8, sa, "HELLO"});
    rig.session->perform(steps);
    EXPECT_EQ(peek(), kOk);
    const Step oneMore{Step::kOpen, 8, 2 + Protocol::kMaxDataChannels, "HELLO"};
    rig.session->perform({oneMore});
    EXPECT_EQ(peek(), "70,NO CHANNEL,00,00\r");
    // Closing one frees it; CLOSE 15 closes them all.
    rig.session->perform({{Step::kClose, 8, 2, ""}, oneMore});
    EXPECT_EQ(peek(), kOk);
    rig.session->perform({{Step::kClose, 8, 15, ""}});
    steps.push_back(oneMore);
    steps.push_back({Step::kOpen, 8, 3 + Protocol::kMaxDataChannels, "HELLO"});
    rig.session->perform(steps);
    EXPECT_EQ(peek(), "70,NO CHANNEL,00,00\r");
}

TEST_F(C64InCharge, AListingTooLongForBasicMemoryStopsBeforeIt) {
    makeDir(rig.dir / "many");
    for (int i = 0; i < 1500; ++i) writeFile(rig.dir / ("many/file" + std::to_string(i)), "");
    EXPECT_EQ(command("I"), kOk);
    EXPECT_EQ(command("CD:MANY"), kOk);
    const C64Device::Report& r = rig.session->load("$");
    ASSERT_EQ(r.outcome, Outcome::kOk);
    // Loaded at 0801h, the program ends before A000h, where BASIC's memory ends.
    EXPECT_LE(0x0801 + r.bytes.size() - 2, 0xa000u);
    EXPECT_GT(0x0801 + r.bytes.size() - 2, 0xa000u - 40);
    std::string text = util_listBasic(r.bytes);
    size_t shown = 0;
    for (size_t at = text.find("\"FILE"); at != std::string::npos; at = text.find("\"FILE", at + 1)) ++shown;
    EXPECT_GT(shown, 1200u);
    EXPECT_NE(text.find(std::to_string(1500 - shown) + " MORE ENTRIES, NARROW WITH $:PATTERN\n"), std::string::npos);
    EXPECT_NE(text.find(" BLOCKS FREE.\n"), std::string::npos);
    // Narrowed, it fits whole.
    EXPECT_EQ(listing("$:FILE14*").find("MORE ENTRIES"), std::string::npos);
}

}  // namespace
