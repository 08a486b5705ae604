#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DirList;

// The listing as the BASIC program the C64 loads at 0801h, load address first: only the
// entries whose C64 names pattern matches and, unless type is 0, of that type. What does not
// fit into BASIC memory is counted on a line of its own.
std::vector<uint8_t> util_listingProgram(DirList* list, const std::string& pattern = "*", char type = 0);
