#include "protocol/drive_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

constexpr char kLeftArrow = 0x5f;
constexpr char kCarriageReturn = 0x0d;

DriveCommand refused(DriveStatus::Code code) { return cmd::Refused{code}; }

DriveCommand changeDirectory(std::string path) {
    cmd::ChangeDirectory c;
    if (path.empty()) return refused(DriveStatus::kNoName);
    if (path == std::string(1, kLeftArrow)) {
        c.steps.push_back({true, ""});
        return c;
    }
    if (path[0] == '/') {
        c.fromRoot = true;
        path.erase(0, 1);
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(start, slash - start);
        start = slash + 1;
        if (name.empty()) continue;
        if (name == ".." || name == std::string(1, kLeftArrow)) c.steps.push_back({true, ""});
        else c.steps.push_back({false, name});
    }
    return c;
}

DriveCommand parseChangeDirectory(const std::string& text) {
    std::string rest = text.substr(2);
    if (!rest.empty() && rest[0] == '0') rest.erase(0, 1);
    if (rest == std::string(1, kLeftArrow)) return changeDirectory(rest);
    if (rest.empty()) return refused(DriveStatus::kNoName);
    // CD:PATH gives PATH; CD/PATH/ gives /PATH/ less its first "/": both are relative,
    // unless what is left starts with "/" again.
    if (rest[0] == ':' || rest[0] == '/') return changeDirectory(rest.substr(1));
    return refused(DriveStatus::kSyntaxError);
}

// A name of a writing command, less its drive prefix ("0:" or ":").
std::string withoutDrive(const std::string& name) {
    if (name.compare(0, 2, "0:") == 0) return name.substr(2);
    if (!name.empty() && name[0] == ':') return name.substr(1);
    return name;
}

// What follows a command's ":"; false when it has none.
bool afterColon(const std::string& text, std::string& rest) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    rest = text.substr(colon + 1);
    return true;
}

DriveCommand parseScratch(const std::string& text) {
    std::string rest;
    if (!afterColon(text, rest)) return refused(DriveStatus::kNoName);
    cmd::Scratch c;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        if (comma == std::string::npos) comma = rest.size();
        c.patterns.push_back(withoutDrive(rest.substr(start, comma - start)));
        if (c.patterns.back().empty()) return refused(DriveStatus::kNoName);
        start = comma + 1;
    }
    return c;
}

DriveCommand parseRename(const std::string& text) {
    std::string rest;
    if (!afterColon(text, rest)) return refused(DriveStatus::kNoName);
    size_t equals = rest.find('=');
    if (equals == std::string::npos) return refused(DriveStatus::kSyntaxError);
    cmd::Rename c{withoutDrive(rest.substr(0, equals)), withoutDrive(rest.substr(equals + 1))};
    if (c.to.empty() || c.from.empty()) return refused(DriveStatus::kNoName);
    return c;
}

template <class Directory>
DriveCommand parseDirectory(const std::string& text) {
    std::string rest;
    if (!afterColon(text, rest) || rest.empty()) return refused(DriveStatus::kNoName);
    return Directory{rest};
}

DriveCommand parseInitialize(const std::string& text) {
    if (text == "I" || text == "I0" || text == "I0:") return cmd::Initialize{};
    return cmd::Unknown{};
}

// The decimal numbers after a block command's letters (or its ":"), separated as BASIC's
// PRINT# puts them (blanks) or as programs do (commas, cursor right); false unless there
// are `count` numbers of 0 to 255.
bool blockNumbers(const std::string& text, size_t from, int count, std::array<int, 4>& out) {
    size_t colon = text.find(':', from);
    size_t at = colon == std::string::npos ? from : colon + 1;
    for (int n = 0; n < count; ++n) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == 0x1d)) ++at;
        if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        int value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at++] - '0');
            if (value > 255) return false;
        }
        out[static_cast<size_t>(n)] = value;
    }
    return true;
}

template <class Block, bool user>
DriveCommand parseBlock(const std::string& text) {
    std::array<int, 4> v{};
    if (!blockNumbers(text, user ? 2 : 3, 4, v)) return refused(DriveStatus::kSyntaxError);
    return Block{v[0], v[1], v[2], v[3], user};
}

DriveCommand parseBlockPointer(const std::string& text) {
    std::array<int, 4> v{};
    if (!blockNumbers(text, 3, 2, v)) return refused(DriveStatus::kSyntaxError);
    return cmd::BlockPointer{v[0], v[1]};
}

DriveCommand parseUser(const std::string& text) {
    if (text.size() >= 2) {
        char second = text[1];
        if ((second == 'I' || second == '9') && text.size() == 3 && (text[2] == '+' || text[2] == '-'))
            return cmd::Accepted{};
        if (text.size() == 2 && (second == 'I' || second == 'J' || second == '9' || second == ':')) return cmd::Reset{};
    }
    return cmd::Unknown{};
}

// The memory commands' bytes follow their letters directly: the address low byte first.
uint16_t address(const std::string& bytes) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[3]) | static_cast<uint8_t>(bytes[4]) << 8);
}

DriveCommand parseMemoryWrite(const std::string& bytes) {
    if (bytes.size() < 6) return refused(DriveStatus::kSyntaxError);
    cmd::MemoryWrite c{address(bytes), {}};
    size_t count = static_cast<uint8_t>(bytes[5]);
    // Fewer data bytes than the count: what came is written.
    size_t have = std::min(count, bytes.size() - 6);
    c.bytes.assign(bytes.begin() + 6, bytes.begin() + 6 + static_cast<long>(have));
    return c;
}

DriveCommand parseMemoryRead(const std::string& bytes) {
    if (bytes.size() < 5) return refused(DriveStatus::kSyntaxError);
    cmd::MemoryRead c{address(bytes), 1};
    if (bytes.size() >= 6) c.count = static_cast<uint8_t>(bytes[5]) ? static_cast<uint8_t>(bytes[5]) : 256;
    return c;
}

DriveCommand parseMemoryExecute(const std::string& bytes) {
    if (bytes.size() < 5) return refused(DriveStatus::kSyntaxError);
    return cmd::MemoryExecute{address(bytes)};
}

struct Prefix {
    std::string_view letters;
    // Its bytes are binary: no 00h refused, no cut at a carriage return.
    bool binary;
    DriveCommand (*parse)(const std::string&);
};

// The first entry whose letters begin the command takes it: longer prefixes first.
constexpr Prefix kCommands[] = {
    {"M-W", true, parseMemoryWrite},
    {"M-R", true, parseMemoryRead},
    {"M-E", true, parseMemoryExecute},
    {"CD", false, parseChangeDirectory},
    {"MD", false, parseDirectory<cmd::MakeDirectory>},
    {"RD", false, parseDirectory<cmd::RemoveDirectory>},
    {"B-R", false, parseBlock<cmd::BlockRead, false>},
    {"B-W", false, parseBlock<cmd::BlockWrite, false>},
    {"B-P", false, parseBlockPointer},
    {"U1", false, parseBlock<cmd::BlockRead, true>},
    {"UA", false, parseBlock<cmd::BlockRead, true>},
    {"U2", false, parseBlock<cmd::BlockWrite, true>},
    {"UB", false, parseBlock<cmd::BlockWrite, true>},
    {"U", false, parseUser},
    {"R", false, parseRename},
    {"S", false, parseScratch},
    {"I", false, parseInitialize},
};

}  // namespace

DriveCommand util_parseDriveCommand(const std::vector<uint8_t>& received, bool overflowed) {
    std::string bytes(received.begin(), received.end());
    if (!bytes.empty() && bytes.back() == kCarriageReturn) bytes.pop_back();
    const Prefix* found = nullptr;
    for (const Prefix& p : kCommands)
        if (bytes.compare(0, p.letters.size(), p.letters) == 0) {
            found = &p;
            break;
        }
    if (!found || !found->binary) {
        if (bytes.find('\0') != std::string::npos) return refused(DriveStatus::kBadName);
        bytes.erase(std::min(bytes.find(kCarriageReturn), bytes.size()));
    }
    if (overflowed) return refused(DriveStatus::kLineTooLong);
    if (bytes.empty()) return cmd::Empty{};
    return found ? found->parse(bytes) : cmd::Unknown{};
}
