#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus_support.h"
#include "fs/drive.h"

namespace {

// C64 programs: a load address, then bytes that differ from member to member.
std::string program(size_t size, unsigned seed) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 7;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(i == 0 ? 0x01 : i == 1 ? 0x08 : x >> 24);
    }
    return s;
}

struct Member {
    const char* path;
    size_t size;
};
// Sizes around one block (253, 254) and two blocks (508), a blank in a name, a name like a
// switch, a nested directory; members of one byte and none are listed (too short for a LOAD).
const Member kMembers[] = {{"game", 508}, {"a b", 254}, {"-x", 253}, {"one", 1}, {"e0", 0}, {"sub/deep/n", 300}};

struct Line {
    unsigned number;
    std::string text;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) { *os << l.number << " [" << l.text << "]"; }

// The lines of a listing program as LIST shows them: line number and text; entry lines
// reduced to the quoted name and the type.
std::vector<Line> listed(const std::vector<uint8_t>& program) {
    std::vector<Line> lines;
    size_t at = 2;
    while (at + 4 <= program.size() && (program[at] || program[at + 1])) {
        unsigned number = program[at + 2] | program[at + 3] << 8;
        at += 4;
        std::string text;
        while (at < program.size() && program[at]) text += static_cast<char>(program[at++]);
        ++at;
        size_t open = text.find('"'), close = text.rfind('"');
        if (!lines.empty() && open != close) text = text.substr(open, close - open + 1) + text.substr(text.size() - 5);
        lines.push_back({number, text});
    }
    return lines;
}

class ArchiveLoad : public ::testing::Test {
protected:
    void SetUp() override {
        makeDir(rig.dir / "src/sub/deep");
        unsigned seed = 0;
        for (const Member& m : kMembers) writeFile(rig.dir / ("src/" + std::string(m.path)), program(m.size, ++seed));
    }
    void make(const std::string& command) {
        ASSERT_EQ(run("(cd '" + (rig.dir / "src") + "' && " + command + ") >/dev/null 2>&1"), 0) << command;
        // Re-read C: so that the new archive is listed.
        rig.enter("..");
        rig.enter("C:");
    }
    std::string source(const std::string& path) { return readFile(rig.dir / ("src/" + path)); }
    // The C64 lists the archive, header "" and 0 blocks free, then loads each name as the
    // bytes of the member's source; a name not in the archive is not found.
    void expectLoads(const std::string& archive, const std::vector<Line>& entries,
                     const std::vector<std::pair<std::string, std::string>>& loads) {
        rig.enter(archive);
        const C64Device::Report& dollar = rig.session->load("$");
        ASSERT_EQ(dollar.outcome, C64Device::Outcome::kOk) << dollar.hangWhere;
        std::vector<Line> expected = {{0, "\x12\"\""}};
        for (const Line& e : entries) expected.push_back({e.number, "\"" + e.text + "\" PRG "});
        expected.push_back({0, "BLOCKS FREE."});
        EXPECT_EQ(listed(dollar.bytes), expected);
        for (const auto& [name, path] : loads) {
            SCOPED_TRACE(archive + ": " + name);
            const C64Device::Report& r = rig.session->load(name);
            ASSERT_EQ(r.outcome, C64Device::Outcome::kOk) << r.hangWhere << r.message;
            EXPECT_EQ(bytesOf(r.bytes), source(path));
        }
        const C64Device::Report& missing = rig.session->load("NOT THERE");
        EXPECT_EQ(missing.outcome, C64Device::Outcome::kFileNotFound);
        rig.enter("..");
    }

    BusRig rig;
};

TEST_F(ArchiveLoad, ZipMembersLoadByNameAndPattern) {
    make("zip -q -r ../GAMES.ZIP -- game 'a b' -x one e0 sub");
    expectLoads(
        "GAMES.ZIP",
        {{3, "game"}, {2, "a b"}, {1, "-x"}, {1, "one"}, {0, "e0"}, {0, "sub/"}, {0, "sub/deep/"}, {2, "sub/deep/n"}},
        {{"game", "game"}, {"a b", "a b"}, {"-x", "-x"}, {"sub/deep/n", "sub/deep/n"}, {"ga*", "game"}});
    rig.enter("GAMES.ZIP");
    EXPECT_EQ(rig.session->load("sub/").outcome, C64Device::Outcome::kFileNotFound);  // a directory
}

TEST_F(ArchiveLoad, LhaMembersLoad) {
    make("lha aq ../GAMES.LZH game 'a b' -x one e0 sub");
    expectLoads(
        "GAMES.LZH",
        {{3, "game"}, {2, "a b"}, {1, "-x"}, {1, "one"}, {0, "e0"}, {0, "sub/"}, {0, "sub/deep/"}, {2, "sub/deep/n"}},
        {{"a b", "a b"}, {"-x", "-x"}, {"sub/deep/n", "sub/deep/n"}});
}

TEST_F(ArchiveLoad, GzippedTarMembersLoad) {
    make("tar czf ../GAMES.TGZ -- game 'a b' -x one e0 sub");
    expectLoads(
        "GAMES.TGZ",
        {{0, "game"}, {0, "a b"}, {0, "-x"}, {0, "one"}, {0, "e0"}, {0, "sub/"}, {0, "sub/deep/"}, {0, "sub/deep/n"}},
        {{"game", "game"}, {"a b", "a b"}, {"-x", "-x"}, {"sub/deep/n", "sub/deep/n"}});
}

TEST_F(ArchiveLoad, ArjMembersLoadUnderTheNamesArjLists) {
    make("arj a -y ../GAMES.ARJ -- game 'a b' -x one e0 sub/deep/n");
    expectLoads("GAMES.ARJ", {{3, "game"}, {2, "a b"}, {1, "-x"}, {1, "one"}, {0, "e0"}, {2, "n"}},
                {{"game", "game"}, {"a b", "a b"}, {"-x", "-x"}, {"n", "sub/deep/n"}});
}

}  // namespace
