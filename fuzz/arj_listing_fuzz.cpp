#include <string>
#include <vector>

#include "fs/arj_listing.h"
#include "fuzz_support.h"

// The input as the lines of an `arj l` listing, each with its line feed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        line += static_cast<char>(data[i]);
        if (data[i] != '\n') continue;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // A name never keeps a line end, a size is never negative.
    for (const ArchiveMember& m : util_parseArjListing(lines)) {
        if (m.size < 0 || m.name.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    return 0;
}
