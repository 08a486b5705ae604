#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// PC64 files: a C64 file kept on a PC behind a 26-byte header: "C64File" and a zero byte,
// the C64 name (16 bytes, filled up with zero bytes), a zero byte, and a REL file's record
// length. The extension of the family (.P00, .S00, .U00 or .R00, the digits counting up to
// tell apart files whose PC names would be the same) gives the C64 file type.

constexpr size_t kP00HeaderSize = 26;

// The C64 name of header (size bytes from the file's start), or "" when the bytes are no
// sound PC64 header: too short, another signature, or an empty name.
std::string util_p00Name(const uint8_t* header, size_t size);

// The type text by hostName's extension (a trailing ".gz" passed over): " PRG ", " SEQ ",
// " USR " or " REL " for the letters P, S, U, R followed by two digits; null for every other
// name, which is no PC64 file's.
const char* util_p00Type(const char* hostName);

// What the header of a PC64 file says, and the size of the C64 file behind it.
struct P00Probe {
    std::string name;
    uint32_t size;
};

// Looks at the start of the regular file name in the directory open as dirFd, gzip'd or not:
// true, and what it holds, when it is a PC64 file. Reads the header only (and, when gzip'd,
// the trailer's size).
bool util_p00Probe(int dirFd, const char* name, P00Probe& out);
