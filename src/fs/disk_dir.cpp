#include "fs/disk_dir.h"

#include <bitset>

#include "fs/dir_list.h"

namespace {

constexpr uint8_t kFill = 0xA0;

// Where the header sector keeps the disk's name, ID, the separator after the ID and the
// DOS type.
struct HeaderFields {
    int name, id, separator, dosType;
};

HeaderFields headerFields(const DiskLayout& layout) {
    if (layout.kind() == DiskLayout::Kind::k1581) return {0x04, 0x16, 0x18, 0x19};
    return {0x90, 0xA2, 0xA4, 0xA5};
}

// The free sectors a bitmap of the given number of sectors marks, bit 0 of its first byte
// for sector 0.
int freeInBitmap(const uint8_t* bitmap, int sectors) {
    int free = 0;
    for (int s = 0; s < sectors; ++s) free += (bitmap[s / 8] >> (s % 8)) & 1;
    return free;
}

// The free sectors of tracks 36 to 40 in a 40-track extension's map at offset of the
// header: four bytes per track like the 1541's own, taken only when every count agrees
// with its bitmap, since other extensions keep other things there (GEOS its signature).
bool extensionFree(const uint8_t* header, int offset, uint32_t& free) {
    free = 0;
    for (int t = 36; t <= 40; ++t) {
        const uint8_t* entry = header + offset + 4 * (t - 36);
        if (entry[3] & 0xFE || entry[0] != freeInBitmap(entry + 1, 17)) return false;
        free += entry[0];
    }
    return true;
}

uint32_t blocksFree1541(const DiskLayout& layout, const DiskArea& area, const uint8_t* header) {
    uint32_t free = 0;
    for (int t = area.firstTrack; t <= area.lastTrack && t <= 35; ++t)
        if (t != area.headerTrack) free += header[4 * t];
    if (layout.kind() == DiskLayout::Kind::k1541Extended) {
        uint32_t extension = 0;
        if (!extensionFree(header, 0xAC, extension) || extension == 0) extensionFree(header, 0xC0, extension);
        free += extension;
    }
    return free;
}

// The 1571 marks a double-sided disk in byte 3 of its header; the second side's free
// sectors are those its map on track 53 marks, three bytes per track from track 36 on.
uint32_t blocksFree1571Side2(const DiskLayout& layout, const uint8_t* header, const DiskSectorReader& read) {
    constexpr int kMapTrack = 53;
    uint8_t map[DiskLayout::kSectorSize];
    if (!(header[3] & 0x80) || !read(kMapTrack, 0, map)) return 0;
    uint32_t free = 0;
    for (int t = 36; t <= 70; ++t)
        if (t != kMapTrack) free += static_cast<uint32_t>(freeInBitmap(map + 3 * (t - 36), layout.sectorsPerTrack(t)));
    return free;
}

// The 1581 keeps six bytes per track, the free count first, in the two sectors after the
// header: tracks 1 to 40 in the first, 41 to 80 in the second. An unreadable one counts none.
uint32_t blocksFree1581(const DiskArea& area, const DiskSectorReader& read) {
    uint8_t maps[2][DiskLayout::kSectorSize];
    bool readable[2] = {read(area.headerTrack, 1, maps[0]), read(area.headerTrack, 2, maps[1])};
    uint32_t free = 0;
    for (int t = area.firstTrack; t <= area.lastTrack; ++t) {
        int half = t > 40;
        if (t != area.headerTrack && readable[half]) free += maps[half][0x10 + 6 * ((t - 1) % 40)];
    }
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
    return textUpToZero(headerSector + headerFields(layout).name, kDirNameLength);
}

std::string util_diskHeaderId(const DiskLayout& layout, const uint8_t* headerSector) {
    HeaderFields at = headerFields(layout);
    const uint8_t id[5] = {headerSector[at.id], headerSector[at.id + 1],
                           static_cast<uint8_t>(headerSector[at.separator] & 0x7F), headerSector[at.dosType],
                           headerSector[at.dosType + 1]};
    return textUpToZero(id, sizeof id);
}

uint32_t util_diskBlocksFree(const DiskLayout& layout, const DiskArea& area, const uint8_t* headerSector,
                             const DiskSectorReader& read) {
    switch (layout.kind()) {
    case DiskLayout::Kind::k1541:
    case DiskLayout::Kind::k1541Extended:
        return blocksFree1541(layout, area, headerSector);
    case DiskLayout::Kind::k1571:
        return blocksFree1541(layout, area, headerSector) + blocksFree1571Side2(layout, headerSector, read);
    case DiskLayout::Kind::k1581:
        return blocksFree1581(area, read);
    }
    return 0;
}

bool util_diskEntryPresent(uint8_t typeByte) { return (typeByte & 0x8F) != 0; }

std::string util_diskTypeText(const DiskLayout& layout, uint8_t typeByte) {
    static const char* const kNames[] = {"DEL", "SEQ", "PRG", "USR", "REL", "CBM"};
    unsigned kinds = layout.kind() == DiskLayout::Kind::k1581 ? 6 : 5;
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
