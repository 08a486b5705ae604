#pragma once

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

// A disk made by cc1541 and packed by disk2zip into dir/1!game .. dir/4!game (the disk
// itself stays as dir/disk.d64), with its programs in directory order. The full disk fills
// tracks on both sides of the directory and in every file of the set, and ends with a SEQ
// and a locked USR file; the sparse one holds two small programs and a SEQ file.
struct ZipCodeSet {
    explicit ZipCodeSet(bool full = true);
    std::string path(const std::string& name) const { return dir / name; }

    TempDir dir;
    // Name as the C64 lists it, contents.
    std::vector<std::pair<std::string, std::string>> programs;
};
