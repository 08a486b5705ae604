#pragma once

#include <cstdint>
#include <functional>
#include <string>

class DirList;

// The 1541 disk layout and its directory rules, shared by everything that reads a 1541
// disk: the D64 image reads its sectors from the image file, the ZipCode set from a track
// it has unpacked in memory. Both hand in a sector reader and get the same listing.

constexpr int kD64Tracks = 35;
constexpr int kD64SectorSize = 256;
constexpr int kD64Sectors = 683;
constexpr int32_t kD64ImageSize = kD64Sectors * kD64SectorSize;  // 174848
constexpr int kD64DirTrack = 18;

// Offsets of a 32-byte directory entry. The first entry of a sector begins with the
// sector's link (track, sector).
constexpr int kD64EntrySize = 32;
constexpr int kD64EntriesPerSector = 8;
constexpr int kD64EntryType = 2;
constexpr int kD64EntryTrack = 3;
constexpr int kD64EntrySector = 4;
constexpr int kD64EntryName = 5;
constexpr int kD64NameLength = 16;
constexpr int kD64EntryBlocks = 30;

// Sectors on a track of the 1541 zone rule (21, 19, 18, 17); 0 for a track outside 1..35.
int util_d64SectorsPerTrack(int track);

// Index of sector (track, sector) counted from track 1 sector 0, so that its byte offset in
// an image is index * 256; -1 when the track or the sector does not exist.
int util_d64SectorIndex(int track, int sector);

// The 22-character header text from the header sector (track 18 sector 0): the 16 disk-name
// bytes as stored (0xA0 fill included), a space, the two ID bytes, the separator at 0xA4 with
// bit 7 cleared, the two DOS-type bytes. A zero byte among them ends the text.
std::string util_d64HeaderText(const uint8_t* headerSector);

// Free blocks: the free-sector counts of the header sector for every track but 18.
uint32_t util_d64BlocksFree(const uint8_t* headerSector);

// An entry is present when any of bits 0 to 3 or bit 7 of its type byte is set.
bool util_d64EntryPresent(uint8_t typeByte);

// Five characters: " " for a closed file or "*" for an unclosed one, then DEL, SEQ, PRG,
// USR, REL or ???, then "<" for a locked file or " ".
std::string util_d64TypeText(uint8_t typeByte);

// The entry's name: its 16 name bytes up to the first 0xA0 (or zero byte).
std::string util_d64EntryName(const uint8_t* entry);

// Copies sector (track, sector) into buf (256 bytes) and gives true, or gives false. It is
// only ever asked for sectors that exist (util_d64SectorIndex is not -1).
using D64SectorReader = std::function<bool(int track, int sector, uint8_t* buf)>;

// Gives each 32-byte entry slot (present or not) of the directory chain, in order, to visit,
// which gives false to end the walk. The chain starts at the link of the header sector,
// which must have been read into headerSector. The walk ends at a link to track 0 (after
// that sector), a link to a sector that does not exist or cannot be read, a link back to a
// sector already visited (the header sector included), and, with onlyDirTrack, a link to
// a track other than 18. Gives the number of directory sectors visited.
int util_d64WalkDirectory(const D64SectorReader& read, const uint8_t* headerSector, bool onlyDirTrack,
                          const std::function<bool(const uint8_t* entry)>& visit);

// Fills list from the disk's header and directory: reads track 18 sector 0 (an unreadable
// header leaves the list untouched), sets the header text and blocks free, and adds every
// present entry of the directory chain on track 18 with its name, block count and type text.
void util_d64ListDirectory(const D64SectorReader& read, DirList* list);
