#include "fs/disk_dir.h"

#include <algorithm>
#include <bitset>
#include <optional>

#include "fs/dir_list.h"

namespace {

constexpr uint8_t kFill = 0xA0;

// The free sectors a bitmap of the given number of sectors marks, bit 0 of its first byte
// for sector 0.
int freeInBitmap(const uint8_t* bitmap, int sectors) {
    int free = 0;
    for (int s = 0; s < sectors; ++s) free += (bitmap[s / 8] >> (s % 8)) & 1;
    return free;
}

// A checked entry holds a count equal to its bitmap's and no bit past the track's sectors.
bool entryAgrees(const uint8_t* entry, int bitmapBytes, int sectors) {
    for (int s = sectors; s < 8 * bitmapBytes; ++s)
        if ((entry[1 + s / 8] >> (s % 8)) & 1) return false;
    return entry[0] == freeInBitmap(entry + 1, sectors);
}

// The free sectors run counts of the area's tracks, or nothing when the run does not count:
// its flag is not set in the header, its sector cannot be read, or it is checked and fails.
std::optional<uint32_t> runFree(const DiskLayout& layout, const DiskArea& area, const BamRun& run,
                                const uint8_t* header, const DiskSectorReader& read) {
    if (run.flagByte >= 0 && !(header[run.flagByte] & 0x80)) return std::nullopt;
    int mapTrack = run.track == 0 ? area.headerTrack : run.track;
    uint8_t sector[DiskLayout::kSectorSize];
    const uint8_t* map = header;
    if (mapTrack != area.headerTrack || run.sector != 0) {
        if (!read(mapTrack, run.sector, sector)) return std::nullopt;
        map = sector;
    }
    uint32_t free = 0;
    for (int t = std::max(run.firstTrack, area.firstTrack); t <= std::min(run.lastTrack, area.lastTrack); ++t) {
        const uint8_t* entry = map + run.offset + run.stride * (t - run.firstTrack);
        int sectors = layout.sectorsPerTrack(t);
        if (run.entry == BamRun::Entry::kChecked && !entryAgrees(entry, run.stride - 1, sectors)) return std::nullopt;
        if (t == area.headerTrack || t == mapTrack) continue;
        free += run.entry == BamRun::Entry::kBitmap ? static_cast<uint32_t>(freeInBitmap(entry, sectors)) : entry[0];
    }
    if (run.entry == BamRun::Entry::kChecked && free == 0) return std::nullopt;
    return free;
}

// The bytes as text up to the first zero byte.
std::string textUpToZero(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && bytes[i] != 0; ++i) text += static_cast<char>(bytes[i]);
    return text;
}

}  // namespace

DiskArea util_diskRootArea(const DiskLayout& layout) { return {layout.dirTrack(), 1, layout.tracks()}; }

std::string util_diskHeaderText(const DiskLayout& layout, const uint8_t* headerSector) {
    return textUpToZero(headerSector + layout.geometry().header.name, kDirNameLength);
}

std::string util_diskHeaderId(const DiskLayout& layout, const uint8_t* headerSector) {
    const DiskHeaderFields& at = layout.geometry().header;
    const uint8_t id[5] = {headerSector[at.id], headerSector[at.id + 1],
                           static_cast<uint8_t>(headerSector[at.separator] & 0x7F), headerSector[at.dosType],
                           headerSector[at.dosType + 1]};
    return textUpToZero(id, sizeof id);
}

uint32_t util_diskBlocksFree(const DiskLayout& layout, const DiskArea& area, const uint8_t* headerSector,
                             const DiskSectorReader& read) {
    std::bitset<DiskLayout::kMaxTracks + 1> counted;
    uint32_t free = 0;
    for (const BamRun& run : layout.geometry().bam) {
        if (counted.test(static_cast<size_t>(run.firstTrack))) continue;
        std::optional<uint32_t> runs = runFree(layout, area, run, headerSector, read);
        if (!runs) continue;
        free += *runs;
        for (int t = run.firstTrack; t <= run.lastTrack; ++t) counted.set(static_cast<size_t>(t));
    }
    return free;
}

bool util_diskEntryPresent(uint8_t typeByte) { return (typeByte & 0x8F) != 0; }

std::string util_diskTypeText(const DiskLayout& layout, uint8_t typeByte) {
    static const char* const kNames[] = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM"};
    unsigned kinds = static_cast<unsigned>(layout.geometry().fileTypes);
    unsigned kind = typeByte & 0x0F;
    std::string text(1, (typeByte & 0x80) ? ' ' : '*');
    text += kind < kinds ? kNames[kind] : "???";
    text += (typeByte & 0x40) ? '<' : ' ';
    return text;
}

std::string util_diskEntryName(const uint8_t* entry) {
    std::string name;
    for (int i = 0; i < kDirNameLength; ++i) {
        uint8_t c = entry[kDirEntryName + i];
        if (c == kFill || c == 0) break;
        name += static_cast<char>(c);
    }
    return name;
}

std::string util_diskListedName(const uint8_t* entry) {
    std::string name;
    for (int i = 0; i < kDirNameLength && entry[kDirEntryName + i] != kFill; ++i)
        name += static_cast<char>(entry[kDirEntryName + i]);
    return name;
}

int util_diskWalkDirectorySectors(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                                  const uint8_t* headerSector, bool onlyDirTrack,
                                  const std::function<bool(int track, int sector, const uint8_t* bytes)>& visit) {
    std::bitset<DiskLayout::kMaxSectors> seen;
    seen.set(static_cast<size_t>(layout.sectorIndex(area.headerTrack, 0)));
    uint8_t sector[DiskLayout::kSectorSize];
    int track = headerSector[0];
    int number = headerSector[1];
    int visited = 0;
    while (track != 0 && (!onlyDirTrack || track == area.headerTrack)) {
        int index = layout.sectorIndex(track, number);
        if (index < 0 || seen.test(static_cast<size_t>(index))) break;
        seen.set(static_cast<size_t>(index));
        if (!read(track, number, sector)) break;
        ++visited;
        if (!visit(track, number, sector)) break;
        track = sector[0];
        number = sector[1];
    }
    return visited;
}

int util_diskWalkDirectory(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                           const uint8_t* headerSector, bool onlyDirTrack,
                           const std::function<bool(const uint8_t* entry)>& visit) {
    return util_diskWalkDirectorySectors(layout, area, read, headerSector, onlyDirTrack,
                                         [&](int, int, const uint8_t* sector) {
                                             for (int e = 0; e < kDirEntriesPerSector; ++e)
                                                 if (!visit(sector + e * kDirEntrySize)) return false;
                                             return true;
                                         });
}

void util_diskListDirectory(const DiskLayout& layout, const DiskArea& area, const DiskSectorReader& read,
                            DirList* list) {
    uint8_t header[DiskLayout::kSectorSize];
    if (!read(area.headerTrack, 0, header)) return;
    list->setHeader(util_diskHeaderText(layout, header).c_str(), util_diskBlocksFree(layout, area, header, read));
    list->setHeaderId(util_diskHeaderId(layout, header));
    util_diskWalkDirectory(layout, area, read, header, true, [&](const uint8_t* entry) {
        uint8_t type = entry[kDirEntryType];
        if (util_diskEntryPresent(type)) {
            uint32_t blocks = entry[kDirEntryBlocks] | (entry[kDirEntryBlocks + 1] << 8);
            list->add(util_diskListedName(entry), blocks, util_diskTypeText(layout, type).c_str());
        }
        return true;
    });
}
