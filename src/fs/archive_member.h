#pragma once

#include <cstdint>
#include <string>

// One member of an archive as the archive's listing names it.
struct ArchiveMember {
    std::string name;
    int64_t size = 0;
};
