#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "fs/archive.h"
#include "fs/drive.h"
#include "fs/file.h"
#include "fs/fs_fact.h"
#include "image_support.h"
#include "memory_console.h"
#include "misc/log.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

struct Member {
    const char* path;  // inside the source tree
    size_t size;
    unsigned blocks;
};

// Sizes around the 254-byte block, names with blanks (fitting ARJ's 12-character column and
// not), names a tool could take for a switch or a list file, a nested directory.
const Member kMembers[] = {
    {"e0", 0, 0},         {"one", 1, 1},         {"b253", 253, 1},          {"b254", 254, 2},
    {"b508", 508, 3},     {"A B.TXT", 10, 1},    {"with blank.txt", 14, 1}, {"-x", 4, 1},
    {"!LST", 5, 1},       {"sub/deep/n.txt", 7, 1},
};

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The listing in the shared form; every member lists as a program file.
std::vector<Listed> listingOf(FileSystem* fs) { return listing(*fs); }

DirEntry* entryNamed(FileSystem* fs, const std::string& name) {
    DirList* list = fs->getDirList();
    for (DirEntry* e = list->first(); e; e = list->next(e))
        if (name == e->getName()) return e;
    return nullptr;
}

// The whole content of an opened member, or "<null>" when it could not be opened.
std::string load(FileSystem* fs, DirEntry* e) {
    std::unique_ptr<File> f = fs->openFile("C:/", e);
    if (!f) return "<null>";
    std::string bytes;
    if (f->isOpen()) {
        char buf[4096];
        while (size_t n = f->read(buf, sizeof buf)) bytes.append(buf, n);
    }
    return bytes;
}

// An archive opened as probing would hand it over; null when refused.
std::unique_ptr<FileSystem> enter(const std::string& path, FileSystemCheck check) {
    auto f = std::make_unique<File>(nullptr, path.c_str(), nullptr, File::kRead);
    return check(f);
}

// Makes dir the working directory for the lifetime of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : _before(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(_before); }

private:
    std::filesystem::path _before;
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(_dir / "tmp");
        makeDir(_dir / "src/sub/deep");
        unsigned seed = 0;
        for (const Member& m : kMembers) writeFile(_dir / ("src/" + std::string(m.path)), testBytes(m.size, ++seed));
    }
    void TearDown() override {
        EXPECT_EQ(countFiles(_dir / "tmp", ""), 2) << "temporary files left behind";  // "." and ".."
    }

    // Runs the tool's command line in the source tree; gives the archive's path.
    std::string make(const std::string& name, const std::string& command) {
        std::string path = _dir / name;
        EXPECT_EQ(run("(cd '" + (_dir / "src") + "' && " + command + ") >/dev/null 2>&1"), 0) << command;
        return path;
    }
    // The quoted member paths as arguments for a fixture tool.
    static std::string memberArgs() {
        std::string args;
        for (const Member& m : kMembers) args += " '" + std::string(m.path) + "'";
        return args;
    }
    std::string toolOutput(const std::string& command) {
        std::string out = _dir / "tool.txt";
        run(command + " > '" + out + "' 2>/dev/null");
        return readFile(out);
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            result.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }
    // Members between the two dashed lines of a tool's listing, by the tool's own columns.
    std::vector<std::pair<std::string, long long>> tableListing(const std::string& text, size_t sizeAt,
                                                                size_t sizeWidth, size_t nameAt) {
        std::vector<std::pair<std::string, long long>> members;
        int dashes = 0;
        for (const std::string& line : lines(text)) {
            if (line.rfind("-----", 0) == 0) {
                ++dashes;
                continue;
            }
            if (dashes == 1) members.emplace_back(line.substr(nameAt), std::stoll(line.substr(sizeAt, sizeWidth)));
        }
        return members;
    }
    std::string sourceBytes(const std::string& path) { return readFile(_dir / ("src/" + path)); }
    static unsigned blocksOfMember(const std::string& path) {
        for (const Member& m : kMembers)
            if (path == m.path) return m.blocks;
        ADD_FAILURE() << "not a fixture member: " << path;
        return 0;
    }

    // The archive lists as the tool does (same names, same order, the block counts of the
    // sizes), and every member loads as its source bytes; directories cannot be loaded.
    void expectLikeTool(FileSystem* fs, const std::vector<std::pair<std::string, long long>>& tool, bool sized) {
        ASSERT_FALSE(tool.empty());
        std::vector<Listed> expected;
        for (const auto& [name, size] : tool) {
            bool dir = name.back() == '/';
            if (!dir && sized) {
                EXPECT_EQ(static_cast<size_t>(size), sourceBytes(name).size()) << name;
            }
            expected.push_back({name, " PRG ", dir || !sized ? 0 : static_cast<int>(blocksOfMember(name))});
        }
        EXPECT_EQ(listingOf(fs), expected);
        EXPECT_STREQ(fs->getDirList()->getHeader(), "");
        EXPECT_EQ(fs->getDirList()->getBlocksFree(), 0u);
        DirList* list = fs->getDirList();
        for (DirEntry* e = list->first(); e; e = list->next(e)) {
            std::string name = e->getName();
            if (name.back() == '/') EXPECT_EQ(load(fs, e), "<null>") << name;
            else EXPECT_EQ(load(fs, e), sourceBytes(name)) << name;
        }
    }

    TempDir _dir;
    EnvOverride _tmpEnv{"TMPDIR", (_dir / "tmp").c_str()};
};

// The archivers whose listing is a table of sizes and names between two dashed lines.
struct TableArchiver {
    const char* file;
    const char* pack;  // before the member paths, in the source tree
    FileSystemCheck check;
    const char* title;
    const char* list;  // the tool's listing command, before the archive's path
    size_t sizeAt, sizeWidth, nameAt;  // the listing's columns
};

TEST_F(ArchiveTest, ZipAndLhaListAsTheirToolsDoAndLoadEveryMember) {
    const TableArchiver archivers[] = {
        // unzip -l: size in columns 0..8, name from column 30 with its blanks.
        {"t.zip", "zip -q -r ../t.zip --", FileSystemZIP::check, "External Archiver (ZIP)", "unzip -l", 0, 9, 30},
        // lha l: size in columns 23..29, name from column 51.
        {"t.lzh", "lha aq ../t.lzh", FileSystemLHA::check, "External Archiver (LHA)", "lha l", 23, 7, 51},
    };
    for (const TableArchiver& a : archivers) {
        SCOPED_TRACE(a.file);
        std::string path = make(a.file, a.pack + memberArgs() + " sub");
        std::unique_ptr<FileSystem> fs = enter(path, a.check);
        ASSERT_NE(fs, nullptr);
        EXPECT_STREQ(fs->getTitle(), a.title);
        auto tool = tableListing(toolOutput(std::string(a.list) + " '" + path + "'"), a.sizeAt, a.sizeWidth, a.nameAt);
        expectLikeTool(fs.get(), tool, true);
        EXPECT_NE(entryNamed(fs.get(), "with blank.txt"), nullptr);
        EXPECT_NE(entryNamed(fs.get(), "sub/deep/n.txt"), nullptr);
    }
}

// An LHA archive of level-0 headers, each member stored ("-lh0-") under a name of raw bytes.
std::string lhaLevel0(const std::vector<std::pair<std::string, std::string>>& members) {
    auto crc16 = [](const std::string& data) {
        uint16_t crc = 0;
        for (unsigned char c : data) {
            crc ^= c;
            for (int i = 0; i < 8; ++i) crc = static_cast<uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
        return crc;
    };
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    std::string out;
    for (const auto& [name, data] : members) {
        std::string h = "-lh0-" + le(static_cast<uint32_t>(data.size()), 4) + le(static_cast<uint32_t>(data.size()), 4) +
                        le(0x5A210000, 4) + "\x20" + std::string(1, '\0') + static_cast<char>(name.size()) + name +
                        le(crc16(data), 2);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        out += static_cast<char>(h.size());
        out += static_cast<char>(sum);
        out += h + data;
    }
    return out + std::string(1, '\0');
}

TEST_F(ArchiveTest, LhaListsAndLoadsMembersWhateverBytesTheirNamesHold) {
    const std::vector<std::pair<std::string, std::string>> members = {
        {"plain", "first"},
        {"\x83\x65\x83\x58\x83\x67", "shift-jis"},
        {"lat\xE9", "latin-1"},
        {"caf\xC3\xA9", "utf-8"},
        {"\xFE\xA0\x7F", "high and control"},
        {"last", "last one"},
    };
    std::string bytes = lhaLevel0(members);
    // The same archive cut inside its fourth header: a fatal status mid-archive.
    std::string cut = bytes.substr(0, bytes.find("caf\xC3\xA9") - 8);
    writeFile(_dir / "names.lzh", bytes);
    writeFile(_dir / "cut.lzh", cut);
    // Debian's lha stores a UTF-8 file name of the host in its own code page. It reads host
    // names in the locale's character set, and in the C locale (a fresh chroot) skips this one.
    writeFile(_dir / "src/caf\xC3\xA9", "made by lha");
    std::string tool = make("tool.lzh", "LC_ALL=C.UTF-8 lha aq ../tool.lzh one 'caf\xC3\xA9' b253");

    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<FileSystem> fs = enter(_dir / "names.lzh", FileSystemLHA::check);
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(fs->getDirList()->getCount(), static_cast<int32_t>(members.size()));
        DirEntry* e = entryNamed(fs.get(), members[i].first);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(load(fs.get(), e), members[i].second);
    }
    {
        std::unique_ptr<FileSystem> fs = enter(tool, FileSystemLHA::check);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(fs->getDirList()->getCount(), 3);
        DirEntry* e = entryNamed(fs.get(), "caf\xE9");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(load(fs.get(), e), "made by lha");
    }
    {
        LogCapture log;
        std::vector<std::string> notices;
        setNoticeSink([&notices](const std::string& text) { notices.push_back(text); });
        std::unique_ptr<FileSystem> fs = enter(_dir / "cut.lzh", FileSystemLHA::check);
        setNoticeSink(nullptr);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(fs->getDirList()->getCount(), 3);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("FileSystemLHA::readListing(): "), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(": damaged after 3 members, the listing ends there ("), std::string::npos)
            << notices[0];
        // Without a user interface to tell, the line goes to the log.
        fs = enter(_dir / "cut.lzh", FileSystemLHA::check);
        EXPECT_NE(log.text().find(notices[0] + "\n"), std::string::npos);
    }
}

TEST_F(ArchiveTest, TarListsAsTarDoesPlainAndGzipped) {
    for (const char* name : {"t.tar", "t.tar.gz"}) {
        SCOPED_TRACE(name);
        // n.txt is named twice (alone and in sub), so tar stores it a second time as a hard link.
        std::string flags = std::string(name) == "t.tar" ? "cf" : "czf";
        std::string tar = make(name, "tar " + flags + " ../" + name + " --" + memberArgs() + " sub");
        std::unique_ptr<FileSystem> fs = enter(tar, FileSystemTAR::check);
        ASSERT_NE(fs, nullptr);
        EXPECT_STREQ(fs->getTitle(), "External Archiver (TAR)");
        std::vector<std::pair<std::string, long long>> tool;
        for (const std::string& line : lines(toolOutput("tar tf '" + tar + "'"))) tool.emplace_back(line, 0);
        expectLikeTool(fs.get(), tool, false);
        EXPECT_NE(entryNamed(fs.get(), "sub/deep/"), nullptr);
    }
}

TEST_F(ArchiveTest, ArjListsNamesAsArjPrintsThemAndLoadsEveryMember) {
    // "-!%" moves the tool's list-file mark off '!' so that "!LST" is stored as a member.
    std::string arj = make("t.arj", "arj a -y '-!%' ../t.arj --" + memberArgs());
    std::unique_ptr<FileSystem> fs = enter(arj, FileSystemARJ::check);
    ASSERT_NE(fs, nullptr);
    EXPECT_STREQ(fs->getTitle(), "External Archiver (ARJ)");
    std::vector<Listed> expected;
    for (const Member& m : kMembers) expected.push_back({baseName(m.path), " PRG ", static_cast<int>(m.blocks)});
    EXPECT_EQ(listingOf(fs.get()), expected);
    EXPECT_STREQ(fs->getDirList()->getHeader(), "");
    EXPECT_EQ(fs->getDirList()->getBlocksFree(), 0u);
    for (const Member& m : kMembers)
        EXPECT_EQ(load(fs.get(), entryNamed(fs.get(), baseName(m.path))), sourceBytes(m.path)) << m.path;
}

// Names, comments and damage that a listing printed by the tool let through, each with the
// listing it must give and what every member loads as (nullopt: refused).
TEST_F(ArchiveTest, ArjListsFromItsOwnHeadersWhateverNamesCommentsAndDamageHold) {
    writeFile(_dir / "src/line\nfeed", "lf");
    writeFile(_dir / "src/after", "after");
    writeFile(_dir / "src/comment", "------------ ---------- ---------- -----\nFORGED           99999\n"
                                    "------------ ---------- ---------- -----\n");
    writeFile(_dir / "src/PAYLOAD", testBytes(30000, 9));
    std::string named = make("named.arj", "arj a -y ../named.arj -- 'line\nfeed' after");
    std::string commented = make("commented.arj", "arj a -y -zcomment ../commented.arj -- after b253");
    std::string split = make("split.arj", "arj a -y -v10K -m0 ../split.arj -- one PAYLOAD");
    std::string whole = readFile(named);
    writeFile(_dir / "cut.arj", whole.substr(0, whole.find("after") - 10));  // inside the second header
    std::string flipped = whole;
    flipped[flipped.find("after") + 1] ^= 0x20;  // the header's CRC no longer matches
    writeFile(_dir / "crc.arj", flipped);
    writeFile(_dir / "errors.arj", "\x60\xEA" "Error (2): N\nCan't read f\n");

    struct Case {
        std::string file;
        std::vector<std::tuple<std::string, const char*, std::optional<std::string>>> members;  // name, type, load
        const char* notice;  // in the log, or null for none
    };
    const Case cases[] = {
        {named, {{"line\nfeed", " PRG ", "lf"}, {"after", " PRG ", "after"}}, nullptr},
        {commented, {{"after", " PRG ", "after"}, {"b253", " PRG ", sourceBytes("b253")}}, nullptr},
        {split,
         {{"one", " PRG ", sourceBytes("one")}, {"PAYLOAD", "*PRG ", std::nullopt}},
         "FileSystemARJ::openFile(): PAYLOAD continues in the next volume\n"},
        {_dir / "cut.arj", {{"line\nfeed", " PRG ", "lf"}}, ": damaged after 1 members, the listing ends there ("},
        {_dir / "crc.arj", {{"line\nfeed", " PRG ", "lf"}}, "(CRC))\n"},
        {_dir / "errors.arj", {}, ": damaged after 0 members, the listing ends there ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        std::unique_ptr<FileSystem> fs = enter(c.file, FileSystemARJ::check);
        ASSERT_NE(fs, nullptr);
        std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> got;
        DirList* list = fs->getDirList();
        for (DirEntry* e = list->first(); e; e = list->next(e)) {
            std::string bytes = load(fs.get(), e);
            got.emplace_back(e->getName(), e->getType(),
                             bytes == "<null>" ? std::nullopt : std::optional<std::string>(bytes));
        }
        std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> want;
        for (const auto& [name, type, bytes] : c.members) want.emplace_back(name, type, bytes);
        EXPECT_EQ(got, want);
        if (c.notice) {
            EXPECT_NE(log.text().find(c.notice), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text().find("damaged"), std::string::npos) << log.text();
        }
    }
}

TEST_F(ArchiveTest, ArjIsNeverHandedAPathThatLooksLikeASwitch) {
    std::string arj = make("t.arj", "arj a -y ../t.arj -- b254 -x");
    // A relative TMPDIR whose name starts with '-', in the working directory.
    makeDir(_dir / "-tmp");
    WorkingDirectory here(_dir.path());
    EnvOverride relative("TMPDIR", "-tmp");
    std::unique_ptr<FileSystem> fs = enter(arj, FileSystemARJ::check);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(listingOf(fs.get()), (std::vector<Listed>{{"b254", " PRG ", 2}, {"-x", " PRG ", 1}}));
    EXPECT_EQ(load(fs.get(), entryNamed(fs.get(), "-x")), sourceBytes("-x"));
    EXPECT_EQ(countFiles(_dir / "-tmp", ""), 2) << "temporary files left behind";
}

TEST_F(ArchiveTest, GzippedArchivesAreReadThroughTheUnpackedCopy) {
    std::string zip = make("g.zip", "zip -q ../g.zip -- b254 -x && gzip -9 ../g.zip && mv ../g.zip.gz ../g.zip");
    std::string arj = make("g.arj", "arj a -y ../g.arj -- b254 -x && gzip -9 ../g.arj && mv ../g.arj.gz ../g.arj");
    std::string lzh = make("g.lzh", "lha aq ../g.lzh b254 -x && gzip -9 ../g.lzh && mv ../g.lzh.gz ../g.lzh");
    const std::pair<std::string, FileSystemCheck> cases[] = {
        {zip, FileSystemZIP::check}, {arj, FileSystemARJ::check}, {lzh, FileSystemLHA::check}};
    for (const auto& [path, check] : cases) {
        SCOPED_TRACE(path);
        std::unique_ptr<FileSystem> fs = enter(path, check);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(listingOf(fs.get()), (std::vector<Listed>{{"b254", " PRG ", 2}, {"-x", " PRG ", 1}}));
        EXPECT_EQ(load(fs.get(), entryNamed(fs.get(), "-x")), sourceBytes("-x"));
        EXPECT_EQ(load(fs.get(), entryNamed(fs.get(), "b254")), sourceBytes("b254"));
    }
}

TEST_F(ArchiveTest, MagicTestsDecideAndLeaveTheFileRewound) {
    std::string lzh = make("t.lzh", "lha aq ../t.lzh b253");
    std::string lzOther = readFile(lzh);
    lzOther[3] = 'l';
    lzOther[4] = 'z';  // "-lz", another method mark
    writeFile(_dir / "other.lzh", lzOther);
    std::string tarHeader(512, '\0');
    tarHeader.replace(257, 5, "ustar");
    std::string tarLate = tarHeader;
    tarLate.replace(256, 6, "ustar\0", 6);
    writeFile(_dir / "header.tar", tarHeader);
    writeFile(_dir / "late.tar", tarLate);
    writeFile(_dir / "short.tar", tarHeader.substr(0, 260));
    writeFile(_dir / "pk", "PK");
    writeFile(_dir / "p", "P");
    writeFile(_dir / "arj", "\x60\xEA");
    writeFile(_dir / "jra", "\xEA\x60");
    writeFile(_dir / "empty", "");
    struct Case {
        const char* file;
        FileSystemCheck check;
        const char* className;
        bool accepted;
    };
    const Case cases[] = {
        {"t.lzh", FileSystemLHA::check, "FileSystemLHA", true},
        {"other.lzh", FileSystemLHA::check, "FileSystemLHA", false},
        {"header.tar", FileSystemTAR::check, "FileSystemTAR", true},
        {"late.tar", FileSystemTAR::check, "FileSystemTAR", false},
        {"short.tar", FileSystemTAR::check, "FileSystemTAR", false},
        {"pk", FileSystemZIP::check, "FileSystemZIP", true},
        {"p", FileSystemZIP::check, "FileSystemZIP", false},
        {"arj", FileSystemARJ::check, "FileSystemARJ", true},
        {"jra", FileSystemARJ::check, "FileSystemARJ", false},
        {"empty", FileSystemZIP::check, "FileSystemZIP", false},
        {"missing", FileSystemARJ::check, "FileSystemARJ", false},
        {"tmp", FileSystemTAR::check, "FileSystemTAR", false},  // a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = _dir / c.file;
        auto file = std::make_unique<File>(nullptr, path.c_str(), nullptr, File::kRead);
        File* f = file.get();
        LogCapture log;
        std::unique_ptr<FileSystem> fs = c.check(file);
        std::string expected =
            std::string(c.className) + "::check(): " + (c.accepted ? "ok... " + path : "failed!") + "\n";
        EXPECT_EQ(log.text().substr(0, expected.size()), expected);
        EXPECT_EQ(fs != nullptr, c.accepted);
        if (f->isFile()) {
            std::string first = readFile(path).substr(0, 1);
            char c0 = 0;
            EXPECT_EQ(f->read(&c0, 1), first.size());
            if (!first.empty()) {
                EXPECT_EQ(c0, first[0]);
            }
        }
        // Taken by the filesystem it made, else left with the caller.
        EXPECT_EQ(fs ? fs->getFile() : file.get(), f);
    }
}

TEST_F(ArchiveTest, ZipOfDiskImageSizeIsEnteredAsZip) {
    // A stored member sized so that the whole archive has exactly the size of a D64 image.
    std::string zip = _dir / "src/games.zip";
    size_t member = 174000;
    for (int round = 0; round < 3; ++round) {
        writeFile(_dir / "src/GAME", testBytes(member, 7));
        run("cd '" + (_dir / "src") + "' && rm -f games.zip && zip -q -0 -X games.zip GAME");
        long long have = static_cast<long long>(readFile(zip).size());
        member = static_cast<size_t>(static_cast<long long>(member) + 174848 - have);
    }
    ASSERT_EQ(readFile(zip).size(), 174848u);
    std::remove((_dir / "src/GAME").c_str());

    DosHost host;
    host.map('C', _dir / "src");
    MemoryConsole console;
    FileSystemFactory factory(host, console.file());
    {
        Drive drive(&factory, 8);
        ASSERT_EQ(drive.chdir("C:"), 0);
        LogCapture log;
        ASSERT_EQ(drive.chdir("GAMES.ZIP"), 0);
        EXPECT_STREQ(drive.getTitle(), "External Archiver (ZIP)");
        EXPECT_NE(log.text().find("FileSystemZIP::check(): ok... "), std::string::npos);
        EXPECT_EQ(log.text().find("FileSystemD64::check()"), std::string::npos);
        std::unique_ptr<File> game = drive.open("GAME");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getSize(), static_cast<int32_t>(member));
    }
}

TEST_F(ArchiveTest, WithoutTheArjToolMembersAreListedButNotServed) {
    std::string arj = make("t.arj", "arj a -y ../t.arj b253");
    LogCapture log;
    std::unique_ptr<FileSystem> fs = enter(arj, FileSystemARJ::check);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(listingOf(fs.get()), (std::vector<Listed>{{"b253", " PRG ", 1}}));
    {
        EnvOverride noTools("PATH", (_dir / "tmp").c_str());
        EXPECT_EQ(load(fs.get(), fs->getDirList()->first()), "<null>");
    }
    EXPECT_NE(log.text().find("util_system(): arj e "), std::string::npos);
}

TEST_F(ArchiveTest, DamagedMemberIsNotServed) {
    std::string zip = make("t.zip", "zip -q -0 ../t.zip b508");
    std::string bytes = readFile(zip);
    size_t at = bytes.find(sourceBytes("b508").substr(0, 16));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 0x55);
    writeFile(zip, bytes);
    std::string arj = make("t.arj", "arj a -y -m0 ../t.arj b508");
    bytes = readFile(arj);
    at = bytes.find(sourceBytes("b508").substr(0, 16));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = static_cast<char>(bytes[at + 100] ^ 0x55);
    writeFile(arj, bytes);
    const std::pair<std::string, FileSystemCheck> cases[] = {{zip, FileSystemZIP::check}, {arj, FileSystemARJ::check}};
    for (const auto& [path, check] : cases) {
        SCOPED_TRACE(path);
        std::unique_ptr<FileSystem> fs = enter(path, check);
        ASSERT_NE(fs, nullptr);
        ASSERT_EQ(listingOf(fs.get()), (std::vector<Listed>{{"b508", " PRG ", 3}}));
        EXPECT_EQ(load(fs.get(), fs->getDirList()->first()), "<null>");
    }
}

}  // namespace
