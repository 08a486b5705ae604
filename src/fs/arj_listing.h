#pragma once

#include <string>
#include <vector>

#include "fs/archive_member.h"

// The members named by the output of `arj l`, one line per element (line ends may stay on).
// Everything up to the first line whose second character is '-' is heading; the next such
// line ends the members. A member line holds the name in columns 0..11 (trailing blanks
// removed) and the original size in columns 13..22. A name too long for its column stands
// alone on its line, and its figures follow on a line whose name column is blank.
std::vector<ArchiveMember> util_parseArjListing(const std::vector<std::string>& lines);
