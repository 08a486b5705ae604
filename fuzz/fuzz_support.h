#pragma once

#include <cstddef>
#include <cstdint>

#include "fs/file_system.h"

// Writes the input to a temporary file, offers it to check as probing would, and when a
// filesystem is built reads its list and opens and reads every entry, so that listing and
// opening both run on the input. The log is silenced.
void fuzz_fileSystem(const uint8_t* data, size_t size, FileSystemCheck check);
