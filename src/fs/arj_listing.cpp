#include "fs/arj_listing.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr size_t kNameWidth = 12;
constexpr size_t kSizeColumn = 13;
constexpr size_t kSizeWidth = 10;

std::string_view withoutLineEnd(const std::string& line) {
    std::string_view text = line;
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string_view withoutTrailingBlanks(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool isSeparator(std::string_view line) { return line.size() > 1 && line[1] == '-'; }

// Leading blanks skipped, then decimal digits up to the first other character.
int64_t sizeField(std::string_view line) {
    if (line.size() <= kSizeColumn) return 0;
    std::string_view field = line.substr(kSizeColumn, kSizeWidth);
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    int64_t size = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) size = size * 10 + (field[i] - '0');
    return size;
}

// The figures of a wrapped name: nothing in the name column and the separator blank, a
// number in the size column.
bool isFiguresOnly(std::string_view line) {
    if (line.size() <= kSizeColumn) return false;
    if (line.substr(0, kSizeColumn).find_first_not_of(' ') != std::string_view::npos) return false;
    std::string_view field = line.substr(kSizeColumn, kSizeWidth);
    size_t digit = field.find_first_not_of(' ');
    return digit != std::string_view::npos && field[digit] >= '0' && field[digit] <= '9';
}

}  // namespace

std::vector<ArchiveMember> util_parseArjListing(const std::vector<std::string>& lines) {
    std::vector<ArchiveMember> members;
    bool inMembers = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = withoutLineEnd(lines[i]);
        if (isSeparator(line)) {
            if (inMembers) break;
            inMembers = true;
            continue;
        }
        if (!inMembers) continue;
        if (i + 1 < lines.size() && isFiguresOnly(withoutLineEnd(lines[i + 1]))) {
            members.push_back({std::string(withoutTrailingBlanks(line)), sizeField(withoutLineEnd(lines[i + 1]))});
            ++i;
        } else {
            members.push_back({std::string(withoutTrailingBlanks(line.substr(0, kNameWidth))), sizeField(line)});
        }
    }
    return members;
}
