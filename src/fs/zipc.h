#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/disk_layout.h"
#include "fs/file_system.h"

// How reading a ZipCode sector record, or a track of them, ended.
enum class ZipCodeResult {
    kOk,
    kEnd,         // no data left, at a record boundary
    kTruncated,   // the data ends inside a record, or before a whole track
    kWrongMode,   // storage mode 3
    kBadTrack,    // a track number outside 1..35, or a change of track inside a track
    kBadSector,   // a sector number beyond its track, or a sector given twice in a track
    kBadRun,      // coded data that does not decode to exactly one sector
};

const char* util_zipCodeResultText(ZipCodeResult result);

// Reads the sector records of one file of a ZipCode set from memory. A record is checked
// whole before anything is written, so damaged input never writes outside the caller's
// buffer and leaves the damaged sector untouched.
class ZipCodeUnpacker {
public:
    static constexpr int kSectorSize = DiskLayout::kSectorSize;
    static constexpr int kMaxSectors = kZones1541[0].sectors;  // the outer zone's
    static constexpr size_t kTrackBufferSize = kMaxSectors * kSectorSize;  // 5376

    ZipCodeUnpacker(const uint8_t* data, size_t size) : _data(data), _size(size) {}

    // Unpacks the next record into sector (256 bytes) and gives its track and sector number.
    ZipCodeResult nextSector(uint8_t* sector, int* track, int* number);

    // Unpacks the next track, as many records as the track of its first record has sectors,
    // each at sector number * 256 of trackBuffer (kTrackBufferSize bytes); gives its number.
    // Every record of a track names the same track and a sector of its own.
    ZipCodeResult nextTrack(uint8_t* trackBuffer, int* track);

    size_t getPosition() const { return _pos; }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

// Fills list from the start of a set's third file (size bytes from its load address on):
// its second track is taken as the directory track 18, whatever number its records carry.
// Anything but kOk leaves the list untouched and gives in trackStart the offset of the
// track that could not be unpacked.
ZipCodeResult util_zipCodeListDirectory(const uint8_t* third, size_t size, DirList* list, size_t* trackStart);

// Unpacks the tracks that the set's file named with digit ('1' to '4') holds, from its
// contents (size bytes from its load address on), into their places in image (a whole D64
// image). Every track must carry its expected number; bytes after the last one are not
// looked at. Anything but kOk gives in trackStart the offset of the failing track.
ZipCodeResult util_zipCodeUnpackPart(char digit, const uint8_t* data, size_t size, uint8_t* image, size_t* trackStart);

// A 1541 disk packed by ZipCode into the files 1!NAME to 4!NAME. The directory comes from
// the first two tracks of the third file; opening an entry unpacks the whole set into a D64
// image and serves the entry from it as the disk image does.
class FileSystemZIPC : public FileSystem {
public:
    static std::unique_ptr<FileSystem> check(std::unique_ptr<File>& file);
    explicit FileSystemZIPC(std::unique_ptr<File> file);
    ~FileSystemZIPC() override = default;
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override;

private:
    void readDirectory();
    // Fills image (a whole D64 image) from the set's four files; false when a file is
    // missing or damaged.
    bool unpackDisk(std::vector<uint8_t>& image);
};
