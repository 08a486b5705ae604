#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fs/disk_layout.h"

class DirList;

// The directory rules of the Commodore disk drives, shared by everything that reads such a
// disk: the disk images read their sectors from the image file, the ZipCode set from tracks
// it has unpacked in memory. Both hand in a sector reader and get the same listing.

// Offsets of a 32-byte directory entry. The first entry of a sector begins with the
// sector's link (track, sector).
constexpr int kDirEntrySize = 32;
constexpr int kDirEntriesPerSector = 8;
constexpr int kDirEntryType = 2;
constexpr int kDirEntryTrack = 3;
constexpr int kDirEntrySector = 4;
constexpr int kDirEntryName = 5;
constexpr int kDirNameLength = 16;
constexpr int kDirEntryBlocks = 30;

// Where one directory lives: its header is sector 0 of headerTrack, its chain stays on that
// track, and it counts the free blocks of the tracks firstTrack to lastTrack. A disk's root
// spans the whole disk; a 1581 partition only its own tracks.
struct DiskArea {
    int headerTrack;
    int firstTrack;
    int lastTrack;
};

DiskArea util_diskRootArea(const DiskLayout& layout);

// Copies sector (track, sector) into buf (256 bytes) and gives true, or gives false. It is
// only ever asked for sectors that exist on the layout.
using DiskSectorReader = std::function<bool(int track, int sector, uint8_t* buf)>;

// The disk name: its 16 bytes as stored (0xA0 fill included). A zero byte among them ends it.
std::string util_diskHeaderText(const DiskLayout& layout, const uint8_t* headerSector);
// What follows the disk name on the header line: the two ID bytes, the separator after them
// with bit 7 cleared, the two DOS-type bytes ("ID 2A"). A zero byte among them ends it.
std::string util_diskHeaderId(const DiskLayout& layout, const uint8_t* headerSector);

// The free blocks of the area's tracks as the drive of the layout's family counts them from
// the runs of its allocation map, leaving out the directory track and the track of each map
// (a 1571's track 53): the 1541 from its header, with tracks 36 to 40 counted when one of the
// two common 40-track DOS extensions keeps their map; the 1571's second side from the map on
// track 53; the 1581 from its two allocation sectors after the header.
uint32_t util_diskBlocksFree(const DiskLayout& layout, const DiskArea& area, const uint8_t* headerSector,
                             const DiskSectorReader& read);

// An entry is present when any of bits 0 to 3 or bit 7 of its type byte is set.
bool util_diskEntryPresent(uint8_t typeByte);

// Five characters: " " for a closed file or "*" for an unclosed one, then DEL, SEQ, PRG,
// USR, REL (and on a 1581 CBM, a partition) or ???, then "<" for a locked file or " ".
std::string util_diskTypeText(const DiskLayout& layout, uint8_t typeByte);

// The entry's name: its 16 name bytes up to the first 0xA0 (or zero byte).
std::string util_diskEntryName(const uint8_t* entry);
// The name as a 1541 lists it: the name bytes up to the first 0xA0, zero bytes included.
std::string util_diskListedName(const uint8_t* entry);

// Gives each 32-byte entry slot (present or not) of the area's directory chain, in order, to
// visit, which gives false to end the walk. The chain starts at the link of the header
// sector, which must have been read into headerSector. The walk ends at a link to track 0
// (after that sector), a link to a sector that does not exist or cannot be read, a link back
// to a sector already visited (the header sector included), and, with onlyDirTrack, a link to
// a track other than the area's header track. Gives the number of directory sectors visited.
int util_diskWalkDirectory(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                           const uint8_t* headerSector, bool onlyDirTrack,
                           const std::function<bool(const uint8_t* entry)>& visit);

// The same walk one directory sector at a time, with its place on the disk, for whoever
// changes the directory: visit gets the sector's track, number and 256 bytes, and gives
// false to end the walk.
int util_diskWalkDirectorySectors(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                                  const uint8_t* headerSector, bool onlyDirTrack,
                                  const std::function<bool(int track, int sector, const uint8_t* bytes)>& visit);

// Fills list from the area's header and directory: reads its header sector (an unreadable
// header leaves the list untouched), sets the header text and blocks free, and adds every
// present entry of the directory chain on the header track with its name, block count and
// type text.
void util_diskListDirectory(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                            DirList* list);
