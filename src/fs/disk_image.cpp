#include "fs/disk_image.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "fs/temp_copy.h"
#include "misc/log.h"

namespace {

// What an error byte says of its sector: 01 is the drive's "no error"; 00, which several
// imaging tools write for a sector read without error, means the same. Every other code is a
// read error of the original disk.
bool readable(uint8_t errorByte) { return errorByte <= 0x01; }

constexpr char kUnreadable[] = "an unreadable sector";

// Copies the file whose chain starts at (track, sector) into out; gives null, or why the
// copy failed, with (track, sector) then naming the sector where it did. A chain that leaves
// the disk, hits an unreadable sector or comes back to a sector it has already passed is a
// broken file: copying what came before would hand the C64 a program cut short.
const char* copyChain(const DiskLayout& layout, const DiskSectorReader& read, int& track, int& sector, File* out) {
    std::bitset<DiskLayout::kMaxSectors> seen;
    uint8_t buf[DiskLayout::kSectorSize];
    for (;;) {
        int index = layout.sectorIndex(track, sector);
        if (index < 0) return "a link to a sector the disk does not have";
        if (seen.test(static_cast<size_t>(index))) return "a link back to a sector of the file";
        seen.set(static_cast<size_t>(index));
        if (!read(track, sector, buf)) return kUnreadable;
        if (buf[0] == 0) {
            size_t used = buf[1] >= 2 ? buf[1] - 1u : 0;
            return used == 0 || out->write(buf + 2, used) == used ? nullptr : "a failed write";
        }
        if (out->write(buf + 2, kBlockDataBytes) != kBlockDataBytes) return "a failed write";
        track = buf[0];
        sector = buf[1];
    }
}

}  // namespace

const DiskLayout* FileSystemDiskImage::layoutBySize(File* file, const DiskLayout* const* layouts, int count) {
    if (!file->isFile()) return nullptr;
    for (int i = 0; i < count; ++i)
        if (file->getSize() == layouts[i]->imageSize() || file->getSize() == layouts[i]->imageSizeWithErrors())
            return layouts[i];
    return nullptr;
}

FileSystemDiskImage::FileSystemDiskImage(std::unique_ptr<File> file, const char* title, const DiskLayout& layout,
                                         const DiskArea& area)
    : FileSystem(std::move(file), title),
      _layout(layout),
      _area(area),
      _errorBytes(_file->getSize() == layout.imageSizeWithErrors()) {
    util_diskListDirectory(_layout, _area, reader(), &_list);
}

bool FileSystemDiskImage::lastReadError(uint8_t& track, uint8_t& sector) const {
    track = _errorTrack;
    sector = _errorSector;
    return _readError;
}

DriveStatus::Code FileSystemDiskImage::readBlock(int track, int sector, uint8_t* buf) const {
    if (_layout.sectorIndex(track, sector) < 0) return DriveStatus::kIllegalTrackSector;
    return reader()(track, sector, buf) ? DriveStatus::kOk : DriveStatus::kReadError;
}

DiskSectorReader FileSystemDiskImage::reader() const {
    // The error bytes are read once per listing or opening, not once per sector; a table
    // that cannot be read makes every sector unreadable.
    auto errors = std::make_shared<std::vector<uint8_t>>();
    if (_errorBytes) {
        errors->assign(static_cast<size_t>(_layout.sectors()), 0xFF);
        if (_file->seek(_layout.imageSize())) _file->read(errors->data(), errors->size());
    }
    File* image = _file.get();
    const DiskLayout& layout = _layout;
    return [image, &layout, errors](int track, int sector, uint8_t* buf) {
        int index = layout.sectorIndex(track, sector);
        if (index < 0 || (!errors->empty() && !readable((*errors)[static_cast<size_t>(index)]))) return false;
        if (!image->seek(static_cast<long>(index) * DiskLayout::kSectorSize)) return false;
        return image->read(buf, DiskLayout::kSectorSize) == DiskLayout::kSectorSize;
    };
}

bool FileSystemDiskImage::findEntry(const DiskSectorReader& read, const char* name, uint8_t kind,
                                    uint8_t* slot) const {
    uint8_t header[DiskLayout::kSectorSize];
    if (!read(_area.headerTrack, 0, header)) return false;
    bool found = false;
    util_diskWalkDirectory(_layout, _area, read, header, false, [&](const uint8_t* e) {
        if ((e[kDirEntryType] & 0xBF) != (0x80 | kind) || util_diskEntryName(e) != name) return true;
        std::memcpy(slot, e, kDirEntrySize);
        found = true;
        return false;
    });
    return found;
}

std::unique_ptr<File> FileSystemDiskImage::openFile(const char* dirPath, DirEntry* entry) {
    // A SEQ, PRG or USR file is a chain of sectors read front to back; a REL file's records
    // need a position the stream cannot give, and a DEL file is nothing to read.
    static const struct {
        char letter;
        uint8_t kind;
    } kReadable[] = {{'S', 1}, {'P', 2}, {'U', 3}};
    const auto* readable = std::find_if(std::begin(kReadable), std::end(kReadable),
                                        [entry](const auto& r) { return r.letter == entry->getTypeLetter(); });
    _readError = false;
    if (readable == std::end(kReadable)) return nullptr;
    _file->rewind();
    DiskSectorReader read = reader();
    uint8_t slot[kDirEntrySize];
    if (!findEntry(read, entry->getName(), readable->kind, slot)) return nullptr;
    std::unique_ptr<TempFile> out = util_newTempFile(util_entryPath(dirPath, entry));
    if (!out) return nullptr;
    int track = slot[kDirEntryTrack];
    int sector = slot[kDirEntrySector];
    if (const char* broken = copyChain(_layout, read, track, sector, out.get())) {
        logf("FileSystemDiskImage::openFile(): %s not loaded: %s (track %d, sector %d)\n", entry->getName(), broken,
             track, sector);
        if (broken == kUnreadable) {
            _readError = true;
            _errorTrack = static_cast<uint8_t>(track);
            _errorSector = static_cast<uint8_t>(sector);
        }
        return nullptr;
    }
    out->finishWriting();
    return out;
}
