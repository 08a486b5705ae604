#pragma once

#include <cstdint>

#include "fs/disk_dir.h"
#include "fs/file_system.h"

// A sector-by-sector image of a Commodore disk, recognised by its size alone: the layout says
// where its sectors lie, and an image may carry one error byte per sector after them, the
// outcome of reading that sector from the original disk. A sector whose byte records a read
// error cannot be read here either, so a file crossing it is refused rather than served with
// a hole. Closed SEQ, PRG and USR files can be opened, each as the first closed entry of its
// name and type; each opening reads the directory again.
class FileSystemDiskImage : public FileSystem {
public:
    std::unique_ptr<File> openFile(const char* dirPath, DirEntry* entry) override;
    bool lastReadError(uint8_t& track, uint8_t& sector) const override;
    int headerTrack() const override { return _area.headerTrack; }
    DriveStatus::Code readBlock(int track, int sector, uint8_t* buf) const override;

protected:
    // The layout whose size file has, plain or with error bytes; null for any other size.
    static const DiskLayout* layoutBySize(File* file, const DiskLayout* const* layouts, int count);

    // Lists the area's directory.
    FileSystemDiskImage(std::unique_ptr<File> file, const char* title, const DiskLayout& layout, const DiskArea& area);

    // The image's sectors as they are on disk now.
    DiskSectorReader reader() const;
    // Copies into slot the first entry of the area's directory, its chain followed wherever
    // it leads, that is closed, of the given kind (locked or not) and named name; false when
    // there is none.
    bool findEntry(const DiskSectorReader& read, const char* name, uint8_t kind, uint8_t* slot) const;

    const DiskLayout& _layout;
    const DiskArea _area;
    const bool _errorBytes;

private:
    bool _readError = false;  // the last opening met a sector it could not read, this one
    uint8_t _errorTrack = 0;
    uint8_t _errorSector = 0;
};
