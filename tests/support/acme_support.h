#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

// Assembles 6502 source (its origin set in the source) with acme into a plain binary in dir;
// the bytes, or none with a test failure giving acme's messages.
std::vector<uint8_t> assembleWithAcme(const TempDir& dir, const std::string& source);
