#pragma once

#include <cstdint>
#include <span>

#include "fs/block_count.h"

// The geometry of the Commodore disks the drive reads, as data: one table per drive family
// says how many tracks its disk has, how many 256-byte sectors each zone of tracks holds,
// where its header, directory and allocation map (BAM) lie, and how its DOS spaces the
// blocks it writes. DiskLayout adds where a sector lies in an image: the sectors in order,
// track 1 sector 0 first.

// The tracks after the zone before, up to lastTrack, hold sectors sectors each.
struct DiskZone {
    int lastTrack;
    int sectors;
};

// The one source of the 5.25" counts: the 40-track extension continues the last zone, and
// the 1571's second side repeats them.
inline constexpr DiskZone kZones1541[] = {{17, 21}, {24, 19}, {30, 18}, {35, 17}};
inline constexpr DiskZone kZones1581[] = {{80, 40}};

// Where the header sector keeps the disk's name, its ID, the separator after the ID and the
// DOS type.
struct DiskHeaderFields {
    int name, id, separator, dosType;
};

// One run of an allocation map: an entry of stride bytes per track for the tracks
// firstTrack to lastTrack, the first at offset of its sector. The map's own track and the
// directory's header track are never counted free.
struct BamRun {
    enum class Entry {
        kCounted,  // the track's free count, then its bitmap (bit 0 of the first byte for sector 0)
        kBitmap,   // the bitmap alone, its set bits counted
        // As kCounted, but taken only when every count agrees with its bitmap and the run's
        // total is not 0, since other DOS extensions keep other things there (GEOS its
        // signature); once one is taken, later runs of the same tracks are not looked at.
        kChecked,
    };
    int firstTrack, lastTrack;
    int track;  // of the sector holding it; 0 for the directory's header track
    int sector;
    int offset, stride;
    Entry entry;
    int flagByte = -1;  // a header byte whose bit 7 must be set for the run to count; -1 for none
};

// The 1541 keeps its map in the header, four bytes per track from offset 4.
inline constexpr BamRun kBam1541[] = {{1, 35, 0, 0, 0x04, 4, BamRun::Entry::kCounted}};
// Tracks 36 to 40 as one of the two common 40-track DOS extensions keeps them in the header:
// DolphinDOS at 0xAC, SpeedDOS at 0xC0.
inline constexpr BamRun kBam1541Extended[] = {kBam1541[0],
                                              {36, 40, 0, 0, 0xAC, 4, BamRun::Entry::kChecked},
                                              {36, 40, 0, 0, 0xC0, 4, BamRun::Entry::kChecked}};
// The 1571's second side: three bytes of bitmap per track on track 53, counted when byte 3 of
// the header marks the disk double-sided.
inline constexpr BamRun kBam1571[] = {kBam1541[0], {36, 70, 53, 0, 0x00, 3, BamRun::Entry::kBitmap, 3}};
// The 1581's two allocation sectors after its header, six bytes per track.
inline constexpr BamRun kBam1581[] = {{1, 40, 0, 1, 0x10, 6, BamRun::Entry::kCounted},
                                      {41, 80, 0, 2, 0x10, 6, BamRun::Entry::kCounted}};

// One drive family's disk.
struct DiskGeometry {
    int tracks;
    int sideTracks;  // the tracks of one side; a second side repeats the first side's zones
    std::span<const DiskZone> zones;
    int dirTrack;       // of the root directory and its header (sector 0)
    int interleave;     // the DOS's step from one block of a file to the next on a track
    int dirInterleave;  // and from one directory sector to the next
    DiskHeaderFields header;
    int fileTypes;  // type codes listed by name: DEL, SEQ, PRG, USR, REL, and on a 1581 CBM
    std::span<const BamRun> bam;
};

inline constexpr DiskHeaderFields kHeader1541{0x90, 0xA2, 0xA4, 0xA5};
inline constexpr DiskHeaderFields kHeader1581{0x04, 0x16, 0x18, 0x19};

inline constexpr DiskGeometry kGeometry1541{35, 35, kZones1541, 18, 10, 3, kHeader1541, 5, kBam1541};
inline constexpr DiskGeometry kGeometry1541Extended{40, 40, kZones1541, 18, 10, 3, kHeader1541, 5, kBam1541Extended};
inline constexpr DiskGeometry kGeometry1571{70, 35, kZones1541, 18, 6, 3, kHeader1541, 5, kBam1571};
inline constexpr DiskGeometry kGeometry1581{80, 80, kZones1581, 40, 1, 1, kHeader1581, 6, kBam1581};

class DiskLayout {
public:
    static constexpr int kSectorSize = 256;
    static constexpr int kMaxTracks = 80;
    static constexpr int kMaxSectors = 3200;  // the 1581's 80 tracks of 40

    constexpr explicit DiskLayout(const DiskGeometry& geometry) : _geometry(&geometry) {
        for (int t = 1; t <= tracks(); ++t) _first[t] = _first[t - 1] + countOf(t);
    }

    constexpr const DiskGeometry& geometry() const { return *_geometry; }
    constexpr int tracks() const { return _geometry->tracks; }
    // The track of the root directory and its header (sector 0).
    constexpr int dirTrack() const { return _geometry->dirTrack; }
    constexpr int sectors() const { return _first[tracks()]; }
    // 0 for a track the disk does not have.
    constexpr int sectorsPerTrack(int track) const { return track >= 1 && track <= tracks() ? countOf(track) : 0; }
    // Counted from track 1 sector 0, so that the sector's bytes lie at index * 256 of an
    // image; -1 when the track or the sector does not exist.
    constexpr int sectorIndex(int track, int sector) const {
        return sector >= 0 && sector < sectorsPerTrack(track) ? _first[track - 1] + sector : -1;
    }
    constexpr int32_t imageSize() const { return sectors() * kSectorSize; }
    // An image that carries one error byte per sector after its sectors.
    constexpr int32_t imageSizeWithErrors() const { return sectors() * (kSectorSize + 1); }

private:
    constexpr int countOf(int track) const {
        int onSide = (track - 1) % _geometry->sideTracks + 1;
        for (const DiskZone& zone : _geometry->zones)
            if (onSide <= zone.lastTrack) return zone.sectors;
        return _geometry->zones.back().sectors;
    }

    const DiskGeometry* _geometry;
    int _first[kMaxTracks + 1] = {};
};

inline constexpr DiskLayout kLayout1541(kGeometry1541);
inline constexpr DiskLayout kLayout1541Extended(kGeometry1541Extended);
inline constexpr DiskLayout kLayout1571(kGeometry1571);
inline constexpr DiskLayout kLayout1581(kGeometry1581);

static_assert(DiskLayout::kSectorSize == 2 + kBlockDataBytes);
static_assert(kLayout1541.imageSize() == 174848 && kLayout1541.imageSizeWithErrors() == 175531);
static_assert(kLayout1541Extended.imageSize() == 196608 && kLayout1541Extended.imageSizeWithErrors() == 197376);
static_assert(kLayout1571.imageSize() == 349696 && kLayout1581.imageSize() == 819200);
static_assert(kLayout1581.tracks() == DiskLayout::kMaxTracks && kLayout1581.sectors() == DiskLayout::kMaxSectors);
