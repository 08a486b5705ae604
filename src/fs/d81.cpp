#include "fs/d81.h"

#include "misc/log.h"

namespace {

constexpr uint8_t kPartition = 5;
constexpr int kTrackSectors = kLayout1581.sectorsPerTrack(1);  // every track alike

}  // namespace

std::unique_ptr<FileSystem> FileSystemD81::check(std::unique_ptr<File>& file) {
    static const DiskLayout* const kLayouts[] = {&kLayout1581};
    return util_acceptIf<FileSystemD81>("FileSystemD81", file, layoutBySize(file.get(), kLayouts, 1));
}

FileSystemD81::FileSystemD81(std::unique_ptr<File> file)
    : FileSystemD81(std::move(file), util_diskRootArea(kLayout1581)) {}

FileSystemD81::FileSystemD81(std::unique_ptr<File> file, const DiskArea& area)
    : FileSystemDiskImage(std::move(file), "Disk Image (D81)", kLayout1581, area) {}

std::unique_ptr<FileSystem> FileSystemD81::openDirectory(DirEntry* entry) {
    uint8_t slot[kDirEntrySize];
    if (!findEntry(reader(), entry->getName(), kPartition, slot)) return nullptr;
    int first = slot[kDirEntryTrack];
    int blocks = slot[kDirEntryBlocks] | (slot[kDirEntryBlocks + 1] << 8);
    int last = first + blocks / kTrackSectors - 1;
    // The 1581 makes a partition a directory only when it is whole tracks, at least three
    // (header, two allocation sectors, directory), clear of the directory track of the level
    // above; kept inside that level's tracks too, each level lies strictly within the last.
    if (slot[kDirEntrySector] != 0 || blocks % kTrackSectors != 0 || blocks < 3 * kTrackSectors ||
        first < _area.firstTrack || last > _area.lastTrack || (first <= _area.headerTrack && _area.headerTrack <= last))
        return nullptr;
    // A stream of its own on the same data: the level above stays open beneath it.
    auto image = std::make_unique<File>(nullptr, _file->getRealPath(), nullptr, File::kRead);
    if (!image->isFile()) return nullptr;
    logf("FileSystemD81::openDirectory(): partition %s, tracks %d to %d\n", entry->getName(), first, last);
    return std::unique_ptr<FileSystem>(new FileSystemD81(std::move(image), {first, first, last}));
}
