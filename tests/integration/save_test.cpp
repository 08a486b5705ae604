// Writing from the virtual C64, end to end through the drive's own loop: SAVE and LOAD back,
// sequential files, the DOS commands that change a directory, every refusal with its status,
// and the C64 or the disk failing in the middle of a file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "bus_support.h"
#include "fs/disk_layout.h"
#include "fs/drive.h"
#include "fs_support.h"
#include "image_support.h"

using namespace time_literals;

namespace {

using Outcome = C64Device::Outcome;
using Step = C64Device::Step;
using Names = std::vector<std::string>;

const std::string kOk = "00, OK,00,00\r";

// The drive with C: writable, in its root.
class Save : public ::testing::Test {
public:
    void SetUp() override {
        rig.program.host.setWritable('C');
        rig.enter("C:");
    }

    // Runs steps, then reads the status as INPUT#15 does; gives the status line.
    std::string withStatus(std::vector<Step> steps) {
        steps.push_back({Step::kInput, 8, 15, ""});
        const C64Device::Report& r = rig.session->perform(std::move(steps));
        EXPECT_EQ(r.outcome, Outcome::kOk) << r.hangWhere;
        return bytesOf(r.bytes);
    }
    std::string save(const std::string& name, const std::string& bytes) {
        return withStatus(C64Device::saveProgram(name, bytes));
    }
    std::string command(const std::string& text) { return withStatus(C64Device::commandProgram(text)); }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        DirList* list = rig.drive().getDirList();
        for (DirEntry* e = list->first(); e; e = list->next(e)) names.push_back(e->getC64Name());
        return names;
    }

    BusRig rig;
    LogCapture log;
};

const size_t kSizes[] = {0, 1, 254, 255, 40000};

std::string sizedName(size_t size) { return "FILE" + std::to_string(size); }

// SAVEs a file of every size and LOADs back those that carry a load address.
void roundTrips(Save& t, BusRig& rig) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        std::string bytes = testBytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(t.save(sizedName(size), bytes), kOk);
        if (size < 2) continue;  // no load address: LOAD takes no such file
        const C64Device::Report& back = rig.session->load(sizedName(size));
        EXPECT_EQ(back.outcome, Outcome::kOk);
        EXPECT_EQ(bytesOf(back.bytes), bytes);
    }
    // The listing the C64 gets next shows every file under its own name.
    std::vector<std::string> names = t.listed();
    for (size_t size : kSizes)
        EXPECT_NE(std::find(names.begin(), names.end(), sizedName(size)), names.end()) << size;
}

TEST_F(Save, WhatIsSavedLoadsBackByteForByteOnTheHost) {
    roundTrips(*this, rig);
    for (size_t size : kSizes)
        EXPECT_EQ(readFile(rig.dir / ("file" + std::to_string(size))), testBytes(size, static_cast<unsigned>(size)));
    EXPECT_EQ(dirNames(rig.dir.path()).size(), std::size(kSizes));
    EXPECT_NE(log.text().find("WriteChannel::close(): saved " + rig.dir.path() + "/file40000 (40000 bytes)"),
              std::string::npos);
}

TEST_F(Save, WhatIsSavedLoadsBackByteForByteInAD64) {
    ASSERT_EQ(run("cc1541 -q -n blank -i 'ab 2a' " + quote(rig.dir / "blank.d64") + " >/dev/null"), 0);
    rig.drive().reread();
    rig.enter("BLANK.D64");
    roundTrips(*this, rig);
    // cbmconvert and cc1541 read back what the drive wrote into the image.
    std::string out = rig.dir / "out";
    makeDir(out);
    ASSERT_EQ(run("cd " + quote(out) + " && cbmconvert -N -d " + quote(rig.dir / "blank.d64") + " >/dev/null 2>&1"), 0);
    for (size_t size : kSizes)
        EXPECT_EQ(readFile(out + "/file" + std::to_string(size) + ".prg"), testBytes(size, static_cast<unsigned>(size)))
            << size;
    EXPECT_EQ(run("cc1541 -V " + quote(rig.dir / "blank.d64") + " >/dev/null 2>&1"), 0);
    EXPECT_NE(log.text().find("WriteChannel::close(): saved " + rig.dir.path() + "/blank.d64 (FILE40000)"),
              std::string::npos);
}

TEST_F(Save, ReplaceSequentialFilesAndCommandsAnswerAsA1541) {
    struct Case {
        std::vector<Step> steps;
        std::string status;
    };
    const Case cases[] = {
        {C64Device::saveProgram("GAME", "first"), kOk},
        {C64Device::saveProgram("GAME", "second"), "63,FILE EXISTS,00,00\r"},
        {C64Device::saveProgram("@0:GAME", "third"), kOk},
        {C64Device::saveProgram("@:GAME", "fourth"), kOk},
        {C64Device::saveProgram("0:OTHER", "other"), kOk},
        {C64Device::writeProgram("NOTES", "ONE\r"), kOk},
        {{{Step::kOpen, 8, 3, "NOTES,S,A"}, {Step::kPrint, 8, 3, "TWO\r"}, {Step::kPrint, 8, 3, "THREE\r"},
          {Step::kClose, 8, 3, ""}},
         kOk},
        {{{Step::kOpen, 8, 4, "PROG,P,W"}, {Step::kPrint, 8, 4, "\x01\x08"}, {Step::kClose, 8, 4, ""}}, kOk},
        {{{Step::kOpen, 8, 4, "NONE,A"}, {Step::kPrint, 8, 4, "X"}, {Step::kClose, 8, 4, ""}},
         "62,FILE NOT FOUND,00,00\r"},
        // CLOSE 15 closes every file, as on a 1541.
        {{{Step::kOpen, 8, 5, "LATE,S,W"}, {Step::kPrint, 8, 5, "late"}, {Step::kClose, 8, 15, ""}}, kOk},
        {C64Device::commandProgram("S:LATE"), "01, FILES SCRATCHED,01,00\r"},
        {C64Device::commandProgram("R:RENAMED=OTHER"), kOk},
        {C64Device::commandProgram("R0:X=0:OTHER"), "62,FILE NOT FOUND,00,00\r"},
        {C64Device::commandProgram("R:GAME=RENAMED"), "63,FILE EXISTS,00,00\r"},
        {C64Device::commandProgram("MD:SUB"), kOk},
        {C64Device::commandProgram("MD:SUB"), "63,FILE EXISTS,00,00\r"},
        {C64Device::commandProgram("S:RENAMED,PR*"), "01, FILES SCRATCHED,02,00\r"},
        {C64Device::commandProgram("S0:SUB"), "01, FILES SCRATCHED,00,00\r"},
        {C64Device::commandProgram("RD:SUB"), kOk},
        {C64Device::commandProgram("RD:SUB"), "62,FILE NOT FOUND,00,00\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.front().text);
        EXPECT_EQ(withStatus(c.steps), c.status);
    }
    EXPECT_EQ(dirNames(rig.dir.path()), (Names{"game", "notes"}));
    EXPECT_EQ(readFile(rig.dir / "game"), "fourth");
    EXPECT_EQ(readFile(rig.dir / "notes"), "ONE\rTWO\rTHREE\r");
    // The directory was read again after each change: the C64's next listing shows them.
    Names names = listed();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"GAME", "NOTES"}));
}

TEST_F(Save, NamesThatWouldEscapeOrHideAreRefused) {
    TempDir outside;
    makeDir(outside / "elsewhere");
    makeSymlink(outside / "elsewhere", rig.dir / "out");
    writeFile(outside / "target", "outside");
    makeSymlink(outside / "target", rig.dir / "link");
    rig.drive().reread();
    for (const char* name : {"../X", "/ETC/X", "..", ".", ".HIDDEN", "A*", "A?", "SEVENTEEN-CHARS-X"})
        EXPECT_EQ(save(name, "x"), "33,SYNTAX ERROR,00,00\r") << name;
    EXPECT_EQ(save("@:LINK", "x"), "63,FILE EXISTS,00,00\r");
    EXPECT_EQ(command("S:LINK"), "01, FILES SCRATCHED,00,00\r");
    EXPECT_EQ(save("0:", "x"), "34,SYNTAX ERROR,00,00\r");
    // Inside a directory that a link leads to outside the root, nothing is written.
    rig.enter("OUT");
    EXPECT_EQ(save("X", "x"), "26,WRITE PROTECT ON,00,00\r");
    EXPECT_EQ(dirNames(outside.path()), (Names{"elsewhere", "target"}));
    EXPECT_EQ(dirNames(outside / "elsewhere"), Names{});
    EXPECT_EQ(readFile(outside / "target"), "outside");
    EXPECT_EQ(dirNames(rig.dir.path()), (Names{"link", "out"}));
}

TEST_F(Save, NamesHoldingAZeroByteAreRefusedAndChangeNothing) {
    writeFile(rig.dir / "a", "the old a");
    rig.drive().reread();
    using namespace std::string_literals;
    const struct {
        std::vector<Step> steps;
        const char* what;
    } cases[] = {
        {C64Device::saveProgram("A\0B"s, "new"), "SAVE"},
        {C64Device::saveProgram("@0:A\0X"s, "new"), "SAVE @"},
        {C64Device::writeProgram("A\0B"s, "new"), "a sequential file"},
        {C64Device::commandProgram("MD:A\0B"s), "MD"},
        {C64Device::commandProgram("R:A\0B=X"s), "R"},
        {C64Device::commandProgram("S:A\0B"s), "S"},
    };
    const auto before = treeSnapshot(rig.dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Step> steps = c.steps;
        steps.push_back({Step::kInput, 8, 15, ""});
        const C64Device::Report& r = rig.session->perform(steps);
        EXPECT_EQ(bytesOf(r.bytes), "33,SYNTAX ERROR,00,00\r");
    }
    // LOAD"A<NUL>B" loads nothing, not "A".
    EXPECT_EQ(rig.session->load("A\0B"s).outcome, Outcome::kFileNotFound);
    EXPECT_EQ(bytesOf(rig.session->perform(C64Device::statusProgram()).bytes), "33,SYNTAX ERROR,00,00\r");
    EXPECT_TRUE(treeSnapshot(rig.dir.path()) == before);
}

TEST(SaveReadOnly, AReadOnlyPlaceTakesTheDataAndStaysAsItWas) {
    BusRig rig;  // C: is not opened for writing
    LogCapture log;
    writeFile(rig.dir / "game", "game bytes");
    writeFile(rig.dir / "notes", "notes");
    makeDir(rig.dir / "sub");
    std::string data = rig.dir / "game";
    ASSERT_EQ(run("cc1541 -q -n disk -f prog -w " + quote(data) + " " + quote(rig.dir / "disk.d64") + " >/dev/null"), 0);
    ASSERT_EQ(run("zip -qj " + quote(rig.dir / "arch.zip") + " " + quote(data)), 0);
    std::map<std::string, std::string> before = treeSnapshot(rig.dir.path());
    rig.enter("C:");
    auto status = [&](std::vector<Step> steps) {
        steps.push_back({Step::kInput, 8, 15, ""});
        return bytesOf(rig.session->perform(std::move(steps)).bytes);
    };
    const std::string refused = "26,WRITE PROTECT ON,00,00\r";
    for (const char* where : {"", "DISK.D64", "ARCH.ZIP"}) {
        SCOPED_TRACE(where);
        if (*where) rig.enter(where);
        EXPECT_EQ(status(C64Device::saveProgram("NEW", "x")), refused);
        EXPECT_EQ(status(C64Device::saveProgram("@:GAME", "x")), refused);
        EXPECT_EQ(status({{Step::kOpen, 8, 2, "NOTES,S,A"}, {Step::kPrint, 8, 2, "x"}, {Step::kClose, 8, 2, ""}}),
                  refused);
        for (const char* cmd : {"S:*", "R:X=GAME", "MD:X", "RD:SUB"})
            EXPECT_EQ(status(C64Device::commandProgram(cmd)), refused) << cmd;
        if (*where) rig.enter("..");
    }
    // Each refusal says what would allow the write, where anything would.
    for (const char* line : {"SAVE refused: C: is read-only; start the drive with --write C to allow it\n",
                             "SAVE refused: C:/DISK.D64 is read-only; start the drive with --write C to allow it\n",
                             "SCRATCH refused: C:/ARCH.ZIP is read-only; only host directories and plain D64 images "
                             "(35 tracks, no error bytes) are written\n"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line << log.text();
    EXPECT_EQ(treeSnapshot(rig.dir.path()), before);
}

// On a writable drive, what is still never written says why.
TEST_F(Save, WhatAWritableDriveNeverWritesSaysWhy) {
    writeFile(rig.dir / "game", "game bytes");
    ASSERT_EQ(run("cc1541 -q -n disk -f prog -w " + quote(rig.dir / "game") + " " + quote(rig.dir / "disk.d64") +
                  " >/dev/null && gzip -k " + quote(rig.dir / "disk.d64") + " && zip -qj " + quote(rig.dir / "arch.zip") +
                  " " + quote(rig.dir / "disk.d64")),
              0);
    rig.drive().reread();
    const struct {
        std::vector<std::string> path;
        std::string line;
    } cases[] = {
        {{"DISK.D64.GZ"}, "SAVE refused: C:/DISK.D64.GZ is read-only; gzip'd images are never written\n"},
        {{"ARCH.ZIP"}, "SAVE refused: C:/ARCH.ZIP is read-only; only host directories and plain D64 images (35 "
                       "tracks, no error bytes) are written\n"},
        {{"ARCH.ZIP", "disk.d64"}, "SAVE refused: C:/ARCH.ZIP/disk.d64 is read-only; nothing inside an archive is "
                                   "written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const std::string& name : c.path) rig.enter(name);
        log.clear();
        EXPECT_EQ(save("NEW", "x"), "26,WRITE PROTECT ON,00,00\r");
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
        for (size_t up = 0; up < c.path.size(); ++up) rig.enter("..");
    }
    // The plain D64 itself takes the file.
    rig.enter("DISK.D64");
    EXPECT_EQ(save("NEW", "x"), kOk);
}

TEST_F(Save, AFullDiskSaysSoAndKeepsTheOldFile) {
    writeFile(rig.dir / "game", "the old game");
    rig.drive().reread();
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string status = save("@:GAME", testBytes(3000, 1));
    std::string fresh = save("FRESH", testBytes(3000, 2));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(status, "72,DISK FULL,00,00\r");
    EXPECT_EQ(fresh, "72,DISK FULL,00,00\r");
    EXPECT_EQ(readFile(rig.dir / "game"), "the old game");
    EXPECT_EQ(dirNames(rig.dir.path()), Names{"game"});
    EXPECT_NE(log.text().find("SAVE \"FRESH\" failed: 72, DISK FULL"), std::string::npos) << log.text();

    // A D64 with no room left takes nothing either.
    writeFile(rig.dir / "filler", std::string(254 * 662, 'x'));
    ASSERT_EQ(run("cc1541 -q -n full -f filler -w " + quote(rig.dir / "filler") + " " + quote(rig.dir / "full.d64") +
                  " >/dev/null"),
              0);
    rig.drive().reread();
    rig.enter("FULL.D64");
    EXPECT_EQ(save("FITS", std::string(254 * 2, 'y')), kOk);
    std::string image = readFile(rig.dir / "full.d64");
    EXPECT_EQ(save("MORE", std::string(300, 'z')), "72,DISK FULL,00,00\r");
    EXPECT_EQ(readFile(rig.dir / "full.d64"), image);
}

// A file system remounted read-only after the drive was started for writing: S: answers
// as SAVE does, and nothing changes.
TEST_F(Save, AReadOnlyFileSystemRefusesScratchAsEveryWrite) {
    if (!privateMountsRefused().empty()) GTEST_SKIP() << "a read-only mount needs " << privateMountsRefused();
    writeFile(rig.dir / "old", "old");
    rig.drive().reread();
    const std::string dir = rig.dir.path();
    ASSERT_EQ(mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    const std::string protect = "26,WRITE PROTECT ON,00,00\r";
    EXPECT_EQ(command("S:OLD"), protect);
    EXPECT_EQ(save("NEW", "new"), protect);
    EXPECT_EQ(command("R:NEW=OLD"), protect);
    EXPECT_EQ(readFile(rig.dir / "old"), "old");
    EXPECT_NE(log.text().find("SCRATCH refused: C: is read-only"), std::string::npos) << log.text();
    EXPECT_EQ(umount(dir.c_str()), 0);
}

// A D64 whose BAM has the first directory sector free would lose its directory to the next
// SAVE: it is refused with 71, the image stays byte for byte, and the window says how to mend it.
TEST_F(Save, AD64WithADamagedBamIsNotWritten) {
    writeFile(rig.dir / "data", "data");
    std::string cmd = "cc1541 -q -n disk";
    for (int i = 0; i < 16; ++i) cmd += " -f f" + std::to_string(i) + " -w " + quote(rig.dir / "data");
    ASSERT_EQ(run(cmd + " " + quote(rig.dir / "disk.d64") + " >/dev/null"), 0);
    std::string image = readFile(rig.dir / "disk.d64");
    image[static_cast<size_t>(kLayout1541.sectorIndex(18, 0)) * 256 + 4 * 18 + 1] |= 0x02;  // 18/1 free
    writeFile(rig.dir / "disk.d64", image);
    rig.drive().reread();
    rig.enter("DISK.D64");
    EXPECT_EQ(save("NEW", testBytes(2000, 1)), "71,DIR ERROR,00,00\r");
    EXPECT_EQ(command("S:F1"), "71,DIR ERROR,00,00\r");
    EXPECT_EQ(readFile(rig.dir / "disk.d64"), image);
    EXPECT_EQ(rig.drive().getDirList()->getCount(), 16);
    EXPECT_NE(log.text().find("SAVE \"NEW\" failed: 71, DIR ERROR"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("validate"), std::string::npos) << log.text();
}

// The names a listing shows: hidden ones left out.
Names visible(const std::string& dir) {
    Names names;
    for (const std::string& n : dirNames(dir))
        if (n[0] != '.') names.push_back(n);
    return names;
}

TEST_F(Save, AC64GoneInTheMiddleOfASaveLeavesNoFile) {
    writeFile(rig.dir / "game", "the old game");
    rig.drive().reread();
    // Gone early, halfway and late in the data.
    for (Nanoseconds at : {200_ms, 900_ms, 20_ms}) {
        SCOPED_TRACE(at.count());
        for (const char* name : {"@:GAME", "NEWGAME"}) {
            rig.c64().vanishAt(rig.now() + at);
            const C64Device::Report& r = rig.session->perform(C64Device::saveProgram(name, testBytes(20000, 3)));
            EXPECT_EQ(r.outcome, Outcome::kVanished) << name;
            rig.c64().reset();
            // Back after its reset, the C64 learns that a SAVE broken off in its data failed.
            const C64Device::Report& status = rig.session->perform(C64Device::statusProgram());
            EXPECT_EQ(bytesOf(status.bytes), "25,WRITE ERROR,00,00\r") << name;
        }
        // The C64 after its reset: the old file as it was, and nothing new.
        EXPECT_EQ(visible(rig.dir.path()), Names{"game"});
        EXPECT_EQ(readFile(rig.dir / "game"), "the old game");
        const C64Device::Report& back = rig.session->load("GAME");
        EXPECT_EQ(bytesOf(back.bytes), "the old game");
    }
    EXPECT_NE(log.text().find("WriteChannel::lose(): 'GAME' on channel 1: the C64 stopped sending after"),
              std::string::npos);
    // A file opened but never sent is dropped when its channel is opened again.
    EXPECT_EQ(save("OTHER", "x"), kOk);
    EXPECT_EQ(dirNames(rig.dir.path()), (Names{"game", "other"}));
}

TEST(SaveKilled, ADriveKilledInTheMiddleOfASaveLeavesNoFileAndTheNextRunCleansUp) {
    TempDir root, scratch;
    writeFile(root / "game", "the old game");
    writeFile(scratch / "big", testBytes(30000, 5));
    const std::string tool = binDir() + "/iecdrive-c64";
    const std::string drive = "C=" + root.path();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(tool.c_str(), tool.c_str(), "--drive", drive.c_str(), "--write", "C", "--cd", "C:", "save", "@:GAME",
              (scratch / "big").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Killed once its temporary file is there, in the middle of the data.
    std::string temp;
    for (int i = 0; i < 30000 && temp.empty(); ++i) {
        for (const std::string& name : dirNames(root.path()))
            if (name.rfind(".iecdrive-", 0) == 0) temp = name;
        if (temp.empty()) usleep(1000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(temp.empty()) << "the save never started";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    EXPECT_EQ(dirNames(root.path()), (Names{temp, "game"}));
    EXPECT_EQ(readFile(root / "game"), "the old game");
    // The listing shows no trace of it, and the next drive to list the directory for
    // writing removes the temporary file.
    EXPECT_EQ(run(quote(tool) + " --drive " + quote(drive) + " --write C --cd C: list >" + quote(scratch / "out") +
                  " 2>/dev/null"),
              0);
    EXPECT_EQ(readFile(scratch / "out").find("IECDRIVE"), std::string::npos);
    EXPECT_NE(readFile(scratch / "out").find("\"GAME\""), std::string::npos);
    EXPECT_EQ(dirNames(root.path()), Names{"game"});
}

}  // namespace
