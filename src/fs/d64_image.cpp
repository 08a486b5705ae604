#include "fs/d64_image.h"

#include <bitset>
#include <cstring>

#include "fs/disk_dir.h"
#include "misc/assert.h"

namespace {

constexpr int kDirTrack = kLayout1541.dirTrack();
constexpr int kInterleave = kGeometry1541.interleave;
constexpr int kDirInterleave = kGeometry1541.dirInterleave;
constexpr const BamRun& kBam = kGeometry1541.bam[0];  // the header's map of every track
constexpr uint8_t kFill = 0xA0;
constexpr uint8_t kLocked = 0x40;
constexpr uint8_t kKindMask = 0x0F;
constexpr uint8_t kKindDel = 0;
constexpr uint8_t kKindRel = 4;
constexpr int kEntrySideTrack = 21;  // a relative file's first side sector

bool validName(const std::string& name) {
    return !name.empty() && name.size() <= kDirNameLength && name.find(static_cast<char>(kFill)) == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Where track's entry lies in the header sector: its free count, then its bitmap.
int bamEntry(int track) { return kBam.offset + kBam.stride * (track - kBam.firstTrack); }

// A sector number brought back onto a track of count sectors as a 1541 does: each wrap
// also steps one sector back.
int wrapSector(int number, int count) {
    while (number >= count) {
        number -= count;
        if (number > 0) --number;
    }
    return number;
}

}  // namespace

D64Image::D64Image(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {
    IEC_ASSERT("fs/d64_image", _bytes.size() == kLayout1541.imageSize());
}

uint8_t* D64Image::sector(int track, int number) {
    return _bytes.data() + static_cast<size_t>(kLayout1541.sectorIndex(track, number)) * DiskLayout::kSectorSize;
}

bool D64Image::isFree(int track, int number) const {
    const uint8_t* entry = _bytes.data() + static_cast<size_t>(kLayout1541.sectorIndex(kDirTrack, 0)) * DiskLayout::kSectorSize + bamEntry(track);
    return (entry[1 + number / 8] >> (number % 8)) & 1;
}

int D64Image::trackFree(int track) const {
    int count = 0;
    for (int n = 0; n < kLayout1541.sectorsPerTrack(track); ++n) count += isFree(track, n);
    return count;
}

void D64Image::allocate(int track, int number) {
    uint8_t* entry = bam() + bamEntry(track);
    entry[1 + number / 8] = static_cast<uint8_t>(entry[1 + number / 8] & ~(1 << (number % 8)));
    entry[0] = static_cast<uint8_t>(trackFree(track));
}

void D64Image::release(int track, int number) {
    uint8_t* entry = bam() + bamEntry(track);
    entry[1 + number / 8] = static_cast<uint8_t>(entry[1 + number / 8] | (1 << (number % 8)));
    entry[0] = static_cast<uint8_t>(trackFree(track));
}

uint32_t D64Image::blocksFree() const {
    uint32_t free = 0;
    for (int t = 1; t <= kLayout1541.tracks(); ++t)
        if (t != kDirTrack) free += static_cast<uint32_t>(trackFree(t));
    return free;
}

bool D64Image::nextBlock(int& track, int& number) const {
    int t = track;
    bool fromStart = false;
    if (t == 0) {
        // The first block: the nearest track to the directory with room, below it first.
        for (int distance = 1; distance < kLayout1541.tracks() && t == 0; ++distance) {
            if (kDirTrack - distance >= 1 && trackFree(kDirTrack - distance) > 0) t = kDirTrack - distance;
            else if (kDirTrack + distance <= kLayout1541.tracks() && trackFree(kDirTrack + distance) > 0)
                t = kDirTrack + distance;
        }
        if (t == 0) return false;
        fromStart = true;
    } else {
        // Outward from the directory on the file's own half, then the other half whole,
        // then the first half whole again.
        int passes = 3;
        while (trackFree(t) == 0) {
            if (t < kDirTrack) {
                if (--t < 1) {
                    t = kDirTrack + 1;
                    --passes;
                    fromStart = true;
                }
            } else if (++t > kLayout1541.tracks()) {
                t = kDirTrack - 1;
                --passes;
                fromStart = true;
            }
            if (passes == 0) return false;
        }
    }
    int count = kLayout1541.sectorsPerTrack(t);
    int start = fromStart ? 0 : wrapSector(number + kInterleave, count);
    for (int i = 0; i < count; ++i) {
        int n = (start + i) % count;
        if (isFree(t, n)) {
            track = t;
            number = n;
            return true;
        }
    }
    return false;
}

std::vector<size_t> D64Image::entrySlots(int& lastTrack, int& lastSector) const {
    std::vector<size_t> slots;
    DiskSectorReader read = [this](int track, int number, uint8_t* buf) {
        std::memcpy(buf, _bytes.data() + static_cast<size_t>(kLayout1541.sectorIndex(track, number)) * DiskLayout::kSectorSize,
                    DiskLayout::kSectorSize);
        return true;
    };
    const uint8_t* header = _bytes.data() + static_cast<size_t>(kLayout1541.sectorIndex(kDirTrack, 0)) * DiskLayout::kSectorSize;
    lastTrack = 0;
    lastSector = 0;
    util_diskWalkDirectorySectors(kLayout1541, util_diskRootArea(kLayout1541), read, header, true, [&](int track, int number, const uint8_t*) {
        size_t base = static_cast<size_t>(kLayout1541.sectorIndex(track, number)) * DiskLayout::kSectorSize;
        for (int e = 0; e < kDirEntriesPerSector; ++e) slots.push_back(base + static_cast<size_t>(e * kDirEntrySize));
        lastTrack = track;
        lastSector = number;
        return true;
    });
    return slots;
}

long D64Image::findEntry(const std::string& name) const {
    int lastTrack, lastSector;
    for (size_t slot : entrySlots(lastTrack, lastSector)) {
        const uint8_t* e = _bytes.data() + slot;
        if (util_diskEntryPresent(e[kDirEntryType]) && util_diskEntryName(e) == name) return static_cast<long>(slot);
    }
    return -1;
}

bool D64Image::fileData(const std::string& name, std::vector<uint8_t>& data, uint8_t& typeByte) const {
    long slot = findEntry(name);
    if (slot < 0 || !(_bytes[slot + kDirEntryType] & 0x80)) return false;
    typeByte = _bytes[slot + kDirEntryType];
    data.clear();
    std::bitset<DiskLayout::kMaxSectors> seen;
    int track = _bytes[slot + kDirEntryTrack];
    int number = _bytes[slot + kDirEntrySector];
    for (;;) {
        int index = kLayout1541.sectorIndex(track, number);
        if (index < 0 || seen.test(static_cast<size_t>(index))) return false;
        seen.set(static_cast<size_t>(index));
        const uint8_t* s = _bytes.data() + static_cast<size_t>(index) * DiskLayout::kSectorSize;
        if (s[0] == 0) {
            if (s[1] >= 2) data.insert(data.end(), s + 2, s + s[1] + 1);
            return true;
        }
        data.insert(data.end(), s + 2, s + DiskLayout::kSectorSize);
        track = s[0];
        number = s[1];
    }
}

bool D64Image::exists(const std::string& name) const { return findEntry(name) >= 0; }

bool D64Image::freeInUse(int& track, int& number, std::string& user) const {
    auto freeAt = [&](int t, int n, const std::string& who) {
        if (!isFree(t, n)) return false;
        track = t;
        number = n;
        user = who;
        return true;
    };
    // Every sector of the chain from (t, n), each once, up to where it leaves the disk.
    auto chainFree = [&](int t, int n, const std::string& who) {
        std::bitset<DiskLayout::kMaxSectors> seen;
        for (int index; (index = kLayout1541.sectorIndex(t, n)) >= 0 && !seen.test(static_cast<size_t>(index));) {
            seen.set(static_cast<size_t>(index));
            if (freeAt(t, n, who)) return true;
            const uint8_t* s = _bytes.data() + static_cast<size_t>(index) * DiskLayout::kSectorSize;
            if (s[0] == 0) break;
            t = s[0];
            n = s[1];
        }
        return false;
    };
    if (freeAt(kDirTrack, 0, "the directory")) return true;
    int lastTrack, lastSector;
    std::vector<size_t> slots = entrySlots(lastTrack, lastSector);
    // The directory's sectors, which lie on its own track.
    for (size_t i = 0; i < slots.size(); i += kDirEntriesPerSector) {
        int n = static_cast<int>(slots[i] / DiskLayout::kSectorSize) - kLayout1541.sectorIndex(kDirTrack, 0);
        if (freeAt(kDirTrack, n, "the directory")) return true;
    }
    for (size_t slot : slots) {
        const uint8_t* e = _bytes.data() + slot;
        uint8_t type = e[kDirEntryType];
        // A DEL entry's link often points into another file; an unclosed file's chain is
        // whatever its writer left.
        if (!(type & 0x80) || (type & kKindMask) == kKindDel) continue;
        std::string name = util_diskEntryName(e);
        if (chainFree(e[kDirEntryTrack], e[kDirEntrySector], name)) return true;
        if ((type & kKindMask) == kKindRel && chainFree(e[kEntrySideTrack], e[kEntrySideTrack + 1], name)) return true;
    }
    return false;
}

void D64Image::releaseChain(int track, int number) {
    // Only blocks outside the directory track, each once: a damaged chain frees no more
    // than the file could have held.
    std::bitset<DiskLayout::kMaxSectors> seen;
    while (track != kDirTrack) {
        int index = kLayout1541.sectorIndex(track, number);
        if (index < 0 || seen.test(static_cast<size_t>(index))) return;
        seen.set(static_cast<size_t>(index));
        release(track, number);
        const uint8_t* s = sector(track, number);
        if (s[0] == 0) return;
        track = s[0];
        number = s[1];
    }
}

DriveStatus::Code D64Image::saveFile(const std::string& name, uint8_t typeByte, const std::vector<uint8_t>& data,
                                     bool replace) {
    if (!validName(name)) return DriveStatus::kBadName;
    std::vector<uint8_t> before = _bytes;
    auto fail = [&](DriveStatus::Code code) {
        _bytes = std::move(before);
        return code;
    };
    long slot = findEntry(name);
    if (slot >= 0) {
        uint8_t* old = _bytes.data() + slot;
        if (!replace || (old[kDirEntryType] & kLocked)) return DriveStatus::kFileExists;
        // The image is written back whole or not at all, so the old file's blocks can serve
        // the new one.
        if ((old[kDirEntryType] & kKindMask) != kKindDel) releaseChain(old[kDirEntryTrack], old[kDirEntrySector]);
    } else {
        int lastTrack, lastSector;
        for (size_t s : entrySlots(lastTrack, lastSector)) {
            if (!util_diskEntryPresent(_bytes[s + kDirEntryType])) {
                slot = static_cast<long>(s);
                break;
            }
        }
        if (slot < 0) {
            if (lastTrack == 0) return fail(DriveStatus::kDiskFull);  // no directory at all
            int count = kLayout1541.sectorsPerTrack(kDirTrack);
            int start = wrapSector(lastSector + kDirInterleave, count);
            int fresh = -1;
            for (int i = 0; i < count && fresh < 0; ++i)
                if (isFree(kDirTrack, (start + i) % count)) fresh = (start + i) % count;
            if (fresh < 0) return fail(DriveStatus::kDiskFull);
            allocate(kDirTrack, fresh);
            uint8_t* last = sector(lastTrack, lastSector);
            last[0] = kDirTrack;
            last[1] = static_cast<uint8_t>(fresh);
            uint8_t* s = sector(kDirTrack, fresh);
            std::memset(s, 0, DiskLayout::kSectorSize);
            s[1] = 0xFF;
            slot = static_cast<long>(static_cast<size_t>(kLayout1541.sectorIndex(kDirTrack, fresh)) * DiskLayout::kSectorSize);
        }
    }

    // A 1541 writes an empty file as one block.
    size_t blocks = data.empty() ? 1 : static_cast<size_t>(util_blocksOf(static_cast<int64_t>(data.size())));
    if (blocks > blocksFree()) return fail(DriveStatus::kDiskFull);
    std::vector<std::pair<int, int>> chain;
    int track = 0, number = 0;
    for (size_t i = 0; i < blocks; ++i) {
        if (!nextBlock(track, number)) return fail(DriveStatus::kDiskFull);
        allocate(track, number);
        chain.emplace_back(track, number);
    }
    for (size_t i = 0; i < blocks; ++i) {
        uint8_t* s = sector(chain[i].first, chain[i].second);
        std::memset(s, 0, DiskLayout::kSectorSize);
        size_t offset = i * kBlockDataBytes;
        size_t used = std::min<size_t>(kBlockDataBytes, data.size() - std::min(offset, data.size()));
        if (used > 0) std::memcpy(s + 2, data.data() + offset, used);
        if (i + 1 < blocks) {
            s[0] = static_cast<uint8_t>(chain[i + 1].first);
            s[1] = static_cast<uint8_t>(chain[i + 1].second);
        } else {
            s[0] = 0;
            s[1] = static_cast<uint8_t>(used + 1);  // the offset of the last byte in use
        }
    }

    uint8_t* e = _bytes.data() + slot;
    std::memset(e + kDirEntryType, 0, kDirEntrySize - kDirEntryType);
    e[kDirEntryType] = typeByte;
    e[kDirEntryTrack] = static_cast<uint8_t>(chain[0].first);
    e[kDirEntrySector] = static_cast<uint8_t>(chain[0].second);
    std::memset(e + kDirEntryName, kFill, kDirNameLength);
    std::memcpy(e + kDirEntryName, name.data(), name.size());
    e[kDirEntryBlocks] = static_cast<uint8_t>(blocks & 0xFF);
    e[kDirEntryBlocks + 1] = static_cast<uint8_t>(blocks >> 8);
    return DriveStatus::kOk;
}

int D64Image::scratch(const std::function<bool(const std::string& name)>& matches) {
    int lastTrack, lastSector;
    int scratched = 0;
    for (size_t slot : entrySlots(lastTrack, lastSector)) {
        uint8_t* e = _bytes.data() + slot;
        uint8_t type = e[kDirEntryType];
        if (!util_diskEntryPresent(type) || (type & kLocked) || !matches(util_diskEntryName(e))) continue;
        // A DEL entry's link often points into another file (a line of directory art): its
        // blocks are not its own to give back.
        if ((type & kKindMask) != kKindDel) releaseChain(e[kDirEntryTrack], e[kDirEntrySector]);
        if ((type & kKindMask) == kKindRel) releaseChain(e[kEntrySideTrack], e[kEntrySideTrack + 1]);
        e[kDirEntryType] = 0;
        ++scratched;
    }
    return scratched;
}

DriveStatus::Code D64Image::rename(const std::string& from, const std::string& to) {
    if (!validName(to)) return DriveStatus::kBadName;
    if (findEntry(to) >= 0) return DriveStatus::kFileExists;
    long slot = findEntry(from);
    if (slot < 0) return DriveStatus::kFileNotFound;
    uint8_t* e = _bytes.data() + slot;
    std::memset(e + kDirEntryName, kFill, kDirNameLength);
    std::memcpy(e + kDirEntryName, to.data(), to.size());
    return DriveStatus::kOk;
}
