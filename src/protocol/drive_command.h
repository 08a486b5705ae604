#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fs/drive.h"

// A command the C64 sends on channel 15, as the bytes it sent. A 1541 drops one carriage
// return at the end of every command; a text command also ends at its first carriage return,
// and one holding a 00h byte is refused (what follows the byte would be lost, not carried out).
//   CD:PATH, CD/PATH/, CD0:PATH   change directory; PATH is a list of names (patterns, first
//                                 match as LOAD takes it) separated by "/", where ".." and
//                                 the left arrow (5Fh) go up one level; a PATH that starts
//                                 with "/" starts at the drive list, so CD:/ and CD// go there
//   CD<left arrow>                up one level
//   I, I0                         read the current directory again
//   UI, UJ, U9, U:                reset: the status names the drive again
//   UI+, UI-                      the bus speed of a VIC-20: accepted, nothing changes
//   S:NAME[,NAME...]              scratch the files the names (patterns) match
//   R:NEW=OLD                     rename OLD to NEW
//   MD:NAME, RD:NAME              make a directory, remove an empty one
//   M-W lo hi n b1..bn            write n bytes of drive memory (binary)
//   M-R lo hi [n]                 read n bytes (1 without n, 256 for 0) on channel 15 (binary)
//   M-E lo hi                     run drive code at the address (binary)
//   B-R:ch dr t s, U1, UA         read block (t, s) into the buffer channel ch
//   B-W:ch dr t s, U2, UB         write the buffer channel ch to block (t, s)
//   B-P:ch pos                    the buffer channel's pointer
// Everything up to a text command's ":" but its first letters is ignored, as on a 1541
// ("SCRATCH0:" is "S:"), and each name may carry its own drive prefix "0:".
namespace cmd {

struct Empty {};
// Refused as it was parsed: 30, 32, 33 or 34.
struct Refused {
    DriveStatus::Code error;
};
struct Unknown {};
struct ChangeDirectory {
    bool fromRoot = false;
    std::vector<Drive::Step> steps;
};
struct Initialize {};
struct Reset {};
// Understood, and nothing to do.
struct Accepted {};
struct Scratch {
    std::vector<std::string> patterns;
};
struct Rename {
    std::string to, from;
};
struct MakeDirectory {
    std::string name;
};
struct RemoveDirectory {
    std::string name;
};
struct MemoryWrite {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
};
struct MemoryRead {
    uint16_t address = 0;
    int count = 1;
};
struct MemoryExecute {
    uint16_t address = 0;
};
// B-R and B-W (user = false), U1/UA and U2/UB (user = true): a B-R buffer is read as far
// as its first byte says, a U1 buffer whole.
struct BlockRead {
    int channel = 0, drive = 0, track = 0, sector = 0;
    bool user = false;
};
struct BlockWrite {
    int channel = 0, drive = 0, track = 0, sector = 0;
    bool user = false;
};
struct BlockPointer {
    int channel = 0, position = 0;
};

}  // namespace cmd

using DriveCommand = std::variant<cmd::Empty, cmd::Refused, cmd::Unknown, cmd::ChangeDirectory,
                                  cmd::Initialize, cmd::Reset, cmd::Accepted, cmd::Scratch,
                                  cmd::Rename, cmd::MakeDirectory, cmd::RemoveDirectory,
                                  cmd::MemoryWrite, cmd::MemoryRead, cmd::MemoryExecute,
                                  cmd::BlockRead, cmd::BlockWrite, cmd::BlockPointer>;

// overflowed: more bytes came than the command buffer holds (32, LINE TOO LONG).
DriveCommand util_parseDriveCommand(const std::vector<uint8_t>& bytes, bool overflowed = false);
