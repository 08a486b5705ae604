#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/disk_layout.h"
#include "fs/drive_status.h"

// A 35-track 1541 disk image in memory, changed as a 1541 changes its disk: files are laid
// out with the 1541's allocation (the first block on the track nearest the directory,
// then every tenth sector, growing away from track 18), the BAM and the directory on
// track 18 kept in step. An operation that cannot be completed leaves the image as it was,
// so whoever holds it writes it back only after a success.
class D64Image {
public:
    static constexpr uint8_t kSeq = 0x81;
    static constexpr uint8_t kPrg = 0x82;
    static constexpr uint8_t kUsr = 0x83;
    // The most data one file can hold: every block but those of track 18.
    static constexpr size_t kMaxFileBytes =
        static_cast<size_t>(kLayout1541.sectors() - kLayout1541.sectorsPerTrack(kLayout1541.dirTrack())) *
        kBlockDataBytes;

    // bytes must be a whole image (kLayout1541.imageSize()).
    explicit D64Image(std::vector<uint8_t> bytes);

    const std::vector<uint8_t>& bytes() const { return _bytes; }
    // Finds a sector that the header, the directory or a closed file (a REL file's side
    // sectors too) uses while the BAM marks it free, where a 1541 would put the next block it
    // writes: true with its place and its user ("the directory" or the file's name). Blocks
    // the BAM holds for nothing (a loader's own sectors) are no fault. A chain that leaves the
    // disk or loops is followed up to there.
    bool freeInUse(int& track, int& number, std::string& user) const;
    uint32_t blocksFree() const;
    // A present directory entry of that name (up to the first 0xA0, as listed).
    bool exists(const std::string& name) const;

    // The bytes and type byte of the closed file of that name; false when there is none or
    // its chain is broken.
    bool fileData(const std::string& name, std::vector<uint8_t>& data, uint8_t& typeByte) const;

    // Writes a closed file of type typeByte (kPrg, kSeq, kUsr) holding data. replace lets it
    // take the place of a file of the same name, whose blocks it may reuse. Gives kOk,
    // kFileExists, kBadName (longer than 16 bytes or empty) or kDiskFull (no block or no
    // directory entry left).
    DriveStatus::Code saveFile(const std::string& name, uint8_t typeByte, const std::vector<uint8_t>& data,
                               bool replace);
    // Scratches every unlocked file whose name matches, giving its blocks back; gives how
    // many were scratched.
    int scratch(const std::function<bool(const std::string& name)>& matches);
    // kOk, kFileNotFound (no file from), kFileExists (to is taken) or kBadName.
    DriveStatus::Code rename(const std::string& from, const std::string& to);

private:
    uint8_t* sector(int track, int number);
    uint8_t* bam() { return sector(kLayout1541.dirTrack(), 0); }  // the header sector holds it
    bool isFree(int track, int number) const;
    void allocate(int track, int number);
    void release(int track, int number);
    int trackFree(int track) const;
    // Where the next block of a file goes after (track, number), or false when the disk is
    // full; track 0 asks for a file's first block.
    bool nextBlock(int& track, int& number) const;
    // Byte offsets in the image of every directory entry slot on track 18, in order, with the
    // sector that holds the last of them.
    std::vector<size_t> entrySlots(int& lastTrack, int& lastSector) const;
    long findEntry(const std::string& name) const;
    void releaseChain(int track, int number);

    std::vector<uint8_t> _bytes;
};
