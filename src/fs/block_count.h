#pragma once

#include <cstdint>

// A file's sector on a Commodore disk holds a two-byte link to the next one and 254 bytes of
// the file: sizes are listed in these blocks.
inline constexpr int kBlockDataBytes = 254;

// The blocks bytes fill, the last one begun counted whole. Signed and truncating toward zero
// as C's division does, so that a negative size (a tape entry ending before its start) gives
// the count the C64's tools list for it.
constexpr int64_t util_blocksOf(int64_t bytes) { return (bytes + kBlockDataBytes - 1) / kBlockDataBytes; }
