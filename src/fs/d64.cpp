#include "fs/d64.h"

#include <bitset>

#include "fs/d64_dir.h"
#include "fs/temp_copy.h"

namespace {

D64SectorReader imageReader(File* image) {
    return [image](int track, int sector, uint8_t* buf) {
        int index = util_d64SectorIndex(track, sector);
        if (index < 0 || !image->seek(static_cast<long>(index) * kD64SectorSize)) return false;
        return image->read(buf, kD64SectorSize) == kD64SectorSize;
    };
}

// Copies the file whose chain starts at (track, sector) into out. A chain that leaves the
// disk, hits an unreadable sector or comes back to a sector it has already passed is a
// broken file: copying what came before would hand the C64 a program cut short.
bool copyChain(const D64SectorReader& read, int track, int sector, File* out) {
    std::bitset<kD64Sectors> seen;
    uint8_t buf[kD64SectorSize];
    for (;;) {
        int index = util_d64SectorIndex(track, sector);
        if (index < 0 || seen.test(static_cast<size_t>(index))) return false;
        seen.set(static_cast<size_t>(index));
        if (!read(track, sector, buf)) return false;
        if (buf[0] == 0) {
            size_t used = buf[1] >= 2 ? buf[1] - 1u : 0;
            return used == 0 || out->write(buf + 2, used) == used;
        }
        if (out->write(buf + 2, kD64SectorSize - 2) != kD64SectorSize - 2) return false;
        track = buf[0];
        sector = buf[1];
    }
}

}  // namespace

FileSystem* FileSystemD64::check(File* file) {
    bool ok = file->isFile() && file->getSize() == kD64ImageSize;
    return util_logCheck("FileSystemD64", file, ok) ? new FileSystemD64(file) : nullptr;
}

FileSystemD64::FileSystemD64(File* file) : FileSystem(file, "Disk Image (D64)") {
    util_d64ListDirectory(imageReader(_file), _list);
}

File* FileSystemD64::openFile(const char*, DirEntry* entry) {
    _file->rewind();
    D64SectorReader read = imageReader(_file);
    uint8_t header[kD64SectorSize];
    if (!read(kD64DirTrack, 0, header)) return nullptr;

    // The search follows the chain wherever it leads, not only on track 18, and accepts
    // closed PRG files only, locked or not.
    int track = -1;
    int sector = -1;
    util_d64WalkDirectory(read, header, false, [&](const uint8_t* e) {
        if ((e[kD64EntryType] & 0xBF) != 0x82 || util_d64EntryName(e) != entry->getName()) return true;
        track = e[kD64EntryTrack];
        sector = e[kD64EntrySector];
        return false;
    });
    if (track < 0) return nullptr;

    TempFile* out = util_newTempFile();
    if (!out) return nullptr;
    if (!copyChain(read, track, sector, out)) {
        delete out;
        return nullptr;
    }
    out->rewind();
    return out;
}
