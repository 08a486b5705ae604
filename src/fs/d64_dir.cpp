#include "fs/d64_dir.h"

#include <bitset>

#include "fs/dir_list.h"

namespace {

// Sectors per track, indexed by track number minus 1.
constexpr int kSectorsPerTrack[kD64Tracks] = {
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21,  // tracks 1-17
    19, 19, 19, 19, 19, 19, 19,                                          // tracks 18-24
    18, 18, 18, 18, 18, 18,                                              // tracks 25-30
    17, 17, 17, 17, 17,                                                  // tracks 31-35
};

constexpr int kHeaderName = 0x90;
constexpr int kHeaderId = 0xA2;
constexpr int kHeaderSeparator = 0xA4;
constexpr int kHeaderDosType = 0xA5;
constexpr uint8_t kFill = 0xA0;

}  // namespace

int util_d64SectorsPerTrack(int track) {
    return track >= 1 && track <= kD64Tracks ? kSectorsPerTrack[track - 1] : 0;
}

int util_d64SectorIndex(int track, int sector) {
    if (sector < 0 || sector >= util_d64SectorsPerTrack(track)) return -1;
    int index = sector;
    for (int t = 1; t < track; ++t) index += kSectorsPerTrack[t - 1];
    return index;
}

std::string util_d64HeaderText(const uint8_t* headerSector) {
    uint8_t text[22];
    for (int i = 0; i < kD64NameLength; ++i) text[i] = headerSector[kHeaderName + i];
    text[16] = ' ';
    text[17] = headerSector[kHeaderId];
    text[18] = headerSector[kHeaderId + 1];
    text[19] = headerSector[kHeaderSeparator] & 0x7F;
    text[20] = headerSector[kHeaderDosType];
    text[21] = headerSector[kHeaderDosType + 1];
    std::string header;
    for (uint8_t c : text) {
        if (c == 0) break;
        header += static_cast<char>(c);
    }
    return header;
}

uint32_t util_d64BlocksFree(const uint8_t* headerSector) {
    uint32_t free = 0;
    for (int t = 1; t <= kD64Tracks; ++t)
        if (t != kD64DirTrack) free += headerSector[4 * t];
    return free;
}

bool util_d64EntryPresent(uint8_t typeByte) { return (typeByte & 0x8F) != 0; }

std::string util_d64TypeText(uint8_t typeByte) {
    static const char* const kNames[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    unsigned kind = typeByte & 0x0F;
    std::string text(1, (typeByte & 0x80) ? ' ' : '*');
    text += kind < 5 ? kNames[kind] : "???";
    text += (typeByte & 0x40) ? '<' : ' ';
    return text;
}

std::string util_d64EntryName(const uint8_t* entry) {
    std::string name;
    for (int i = 0; i < kD64NameLength; ++i) {
        uint8_t c = entry[kD64EntryName + i];
        if (c == kFill || c == 0) break;
        name += static_cast<char>(c);
    }
    return name;
}

int util_d64WalkDirectory(const D64SectorReader& read, const uint8_t* headerSector, bool onlyDirTrack,
                          const std::function<bool(const uint8_t* entry)>& visit) {
    std::bitset<kD64Sectors> seen;
    seen.set(static_cast<size_t>(util_d64SectorIndex(kD64DirTrack, 0)));
    uint8_t sector[kD64SectorSize];
    int track = headerSector[0];
    int number = headerSector[1];
    int visited = 0;
    while (track != 0 && (!onlyDirTrack || track == kD64DirTrack)) {
        int index = util_d64SectorIndex(track, number);
        if (index < 0 || seen.test(static_cast<size_t>(index))) break;
        seen.set(static_cast<size_t>(index));
        if (!read(track, number, sector)) break;
        ++visited;
        for (int e = 0; e < kD64EntriesPerSector; ++e)
            if (!visit(sector + e * kD64EntrySize)) return visited;
        track = sector[0];
        number = sector[1];
    }
    return visited;
}

void util_d64ListDirectory(const D64SectorReader& read, DirList* list) {
    uint8_t header[kD64SectorSize];
    if (!read(kD64DirTrack, 0, header)) return;
    list->setHeader(util_d64HeaderText(header).c_str(), util_d64BlocksFree(header));
    util_d64WalkDirectory(read, header, true, [list](const uint8_t* entry) {
        uint8_t type = entry[kD64EntryType];
        if (util_d64EntryPresent(type)) {
            uint32_t blocks = entry[kD64EntryBlocks] | (entry[kD64EntryBlocks + 1] << 8);
            list->add(util_d64EntryName(entry), blocks, util_d64TypeText(type).c_str());
        }
        return true;
    });
}
