#include "fs/zipc.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <string>

#include "fs/d64.h"
#include "fs/disk_dir.h"
#include "fs/temp_copy.h"
#include "fs/unpack_limit.h"
#include "misc/assert.h"
#include "misc/log.h"

namespace {

constexpr int kModeStored = 0;  // the 256 bytes as they stand
constexpr int kModeFill = 1;    // one byte repeated 256 times
constexpr int kModeInvalid = 3;

// The listing reads at most this much of the third file: more than its first two tracks
// can take, even stored whole.
constexpr size_t kListingInput = 11322;

// Longest record: mode 2 with its header, count, escape and 255 coded bytes.
constexpr size_t kMaxRecord = 4 + 255;

// Which tracks each file of a set holds, and where its records begin: the first file
// carries the disk ID between its load address and its records.
struct SetPart {
    char digit;
    int firstTrack;
    int lastTrack;
    size_t recordsAt;
};
constexpr SetPart kSetParts[] = {{'1', 1, 8, 4}, {'2', 9, 16, 2}, {'3', 17, 25, 2}, {'4', 26, 35, 2}};

const SetPart* findPart(char digit) {
    for (const SetPart& part : kSetParts)
        if (part.digit == digit) return &part;
    return nullptr;
}

// What a file of the set can hold at most; whatever follows its last track (transfer
// padding) is not looked at.
size_t partLimit(const SetPart& part) {
    size_t sectors = 0;
    for (int t = part.firstTrack; t <= part.lastTrack; ++t) sectors += static_cast<size_t>(kLayout1541.sectorsPerTrack(t));
    return part.recordsAt + sectors * kMaxRecord;
}

// Reads up to limit bytes from the start of file.
std::vector<uint8_t> readStart(File* file, size_t limit) {
    std::vector<uint8_t> data(limit);
    file->rewind();
    data.resize(file->read(data.data(), limit));
    return data;
}

void logDamage(const char* operation, const File* file, ZipCodeResult result, size_t trackStart) {
    if (result == ZipCodeResult::kWrongMode) logWrite("ZipCode: wrong mode\n");
    logf("FileSystemZIPC::%s: %s: %s in the track at byte %zu\n", operation, file->getPath(),
         util_zipCodeResultText(result), trackStart);
}

}  // namespace

const char* util_zipCodeResultText(ZipCodeResult result) {
    switch (result) {
        case ZipCodeResult::kOk: return "ok";
        case ZipCodeResult::kEnd: return "end of data";
        case ZipCodeResult::kTruncated: return "data cut off";
        case ZipCodeResult::kWrongMode: return "storage mode 3";
        case ZipCodeResult::kBadTrack: return "bad track number";
        case ZipCodeResult::kBadSector: return "bad sector number";
        case ZipCodeResult::kBadRun: return "coded data does not make one sector";
    }
    return "?";
}

ZipCodeResult ZipCodeUnpacker::nextSector(uint8_t* sector, int* track, int* number) {
    size_t left = _size - _pos;
    if (left == 0) return ZipCodeResult::kEnd;
    if (left < 2) return ZipCodeResult::kTruncated;
    const uint8_t* record = _data + _pos;
    int mode = record[0] >> 6;
    int t = record[0] & 0x3F;
    int s = record[1];
    if (mode == kModeInvalid) return ZipCodeResult::kWrongMode;
    if (kLayout1541.sectorsPerTrack(t) == 0) return ZipCodeResult::kBadTrack;
    if (s >= kLayout1541.sectorsPerTrack(t)) return ZipCodeResult::kBadSector;

    size_t used = 0;
    if (mode == kModeStored) {
        used = 2 + kSectorSize;
        if (left < used) return ZipCodeResult::kTruncated;
        std::memcpy(sector, record + 2, kSectorSize);
    } else if (mode == kModeFill) {
        used = 3;
        if (left < used) return ZipCodeResult::kTruncated;
        std::memset(sector, record[2], kSectorSize);
    } else {  // mode 2: runs of a repeated byte behind an escape byte
        if (left < 4) return ZipCodeResult::kTruncated;
        size_t count = record[2];
        uint8_t escape = record[3];
        used = 4 + count;
        if (left < used) return ZipCodeResult::kTruncated;
        // Decoded apart first: a damaged record leaves the sector as it was. A sector that
        // decodes short keeps zeros in its rest.
        uint8_t out[kSectorSize] = {};
        size_t n = 0;
        const uint8_t* coded = record + 4;
        for (size_t i = 0; i < count;) {
            if (coded[i] == escape) {
                if (count - i < 3) return ZipCodeResult::kBadRun;
                size_t run = coded[i + 1];
                if (run > kSectorSize - n) return ZipCodeResult::kBadRun;
                std::memset(out + n, coded[i + 2], run);
                n += run;
                i += 3;
            } else {
                if (n == kSectorSize) return ZipCodeResult::kBadRun;
                out[n++] = coded[i++];
            }
        }
        std::memcpy(sector, out, kSectorSize);
    }
    _pos += used;
    *track = t;
    *number = s;
    return ZipCodeResult::kOk;
}

ZipCodeResult ZipCodeUnpacker::nextTrack(uint8_t* trackBuffer, int* track) {
    std::bitset<kMaxSectors> seen;
    int first = 0;
    int needed = 1;
    for (int count = 0; count < needed; ++count) {
        uint8_t sector[kSectorSize];
        int t = 0;
        int s = 0;
        ZipCodeResult result = nextSector(sector, &t, &s);
        if (result == ZipCodeResult::kEnd) return ZipCodeResult::kTruncated;
        if (result != ZipCodeResult::kOk) return result;
        if (count == 0) {
            first = t;
            needed = kLayout1541.sectorsPerTrack(t);
        } else if (t != first) {
            return ZipCodeResult::kBadTrack;
        }
        if (seen.test(static_cast<size_t>(s))) return ZipCodeResult::kBadSector;
        seen.set(static_cast<size_t>(s));
        std::memcpy(trackBuffer + s * kSectorSize, sector, kSectorSize);
    }
    *track = first;
    return ZipCodeResult::kOk;
}

ZipCodeResult util_zipCodeListDirectory(const uint8_t* third, size_t size, DirList* list, size_t* trackStart) {
    *trackStart = 0;
    if (size < 2) return ZipCodeResult::kTruncated;
    ZipCodeUnpacker unpacker(third + 2, size - 2);
    uint8_t track[ZipCodeUnpacker::kTrackBufferSize] = {};
    int number = 0;
    for (int i = 0; i < 2; ++i) {
        *trackStart = 2 + unpacker.getPosition();
        ZipCodeResult result = unpacker.nextTrack(track, &number);
        if (result != ZipCodeResult::kOk) return result;
    }
    int sectors = kLayout1541.sectorsPerTrack(number);
    util_diskListDirectory(
        kLayout1541, util_diskRootArea(kLayout1541),
        [&track, sectors](int t, int s, uint8_t* buf) {
            if (t != kLayout1541.dirTrack() || s >= sectors) return false;
            std::memcpy(buf, track + s * ZipCodeUnpacker::kSectorSize, ZipCodeUnpacker::kSectorSize);
            return true;
        },
        list);
    return ZipCodeResult::kOk;
}

ZipCodeResult util_zipCodeUnpackPart(char digit, const uint8_t* data, size_t size, uint8_t* image,
                                     size_t* trackStart) {
    *trackStart = 0;
    const SetPart* part = findPart(digit);
    IEC_ASSERT("fs/zipc", part != NULL);
    if (size < part->recordsAt) return ZipCodeResult::kTruncated;
    ZipCodeUnpacker unpacker(data + part->recordsAt, size - part->recordsAt);
    for (int t = part->firstTrack; t <= part->lastTrack; ++t) {
        uint8_t track[ZipCodeUnpacker::kTrackBufferSize];
        int number = 0;
        *trackStart = part->recordsAt + unpacker.getPosition();
        ZipCodeResult result = unpacker.nextTrack(track, &number);
        if (result == ZipCodeResult::kOk && number != t) result = ZipCodeResult::kBadTrack;
        if (result != ZipCodeResult::kOk) return result;
        std::memcpy(image + kLayout1541.sectorIndex(t, 0) * ZipCodeUnpacker::kSectorSize, track,
                    static_cast<size_t>(kLayout1541.sectorsPerTrack(t)) * ZipCodeUnpacker::kSectorSize);
    }
    return ZipCodeResult::kOk;
}

namespace {

// The name of a set's member: the entered name with its first character replaced.
std::string memberName(const File* entered, char digit) {
    std::string name = entered->getName();
    name[0] = digit;
    return name;
}

// The file of the set whose name begins with digit: the entered file itself, or one opened
// into opened; null when it cannot be read.
File* openMember(File* entered, char digit, std::unique_ptr<File>& opened) {
    if (entered->getName()[0] == digit) return entered;
    opened = std::make_unique<File>(entered->getHost(), entered->getDir(), memberName(entered, digit).c_str(),
                                    File::kRead);
    if (!opened->isFile()) opened.reset();
    return opened.get();
}

}  // namespace

std::unique_ptr<FileSystem> FileSystemZIPC::check(std::unique_ptr<File>& file) {
    const char* name = file->getName();
    bool ok = file->isFile() && name[0] != '\0' && name[1] == '!' && name[0] >= '1' && name[0] <= '5';
    if (ok) {
        std::unique_ptr<File> opened;
        File* first = openMember(file.get(), '1', opened);
        uint8_t mark[2];
        ok = first && first->read(mark, 2) == 2 && mark[0] == 0xFE && mark[1] == 0x03;
        if (first) first->rewind();
    }
    return util_acceptIf<FileSystemZIPC>("FileSystemZIPC", file, ok);
}

FileSystemZIPC::FileSystemZIPC(std::unique_ptr<File> file) : FileSystem(std::move(file), "ZipCode (DiskPacked)") {
    readDirectory();
}

void FileSystemZIPC::readDirectory() {
    std::unique_ptr<File> opened;
    File* third = openMember(_file.get(), '3', opened);
    if (!third) return;
    std::vector<uint8_t> input = readStart(third, kListingInput);
    size_t trackStart = 0;
    ZipCodeResult result = util_zipCodeListDirectory(input.data(), input.size(), &_list, &trackStart);
    if (result != ZipCodeResult::kOk) logDamage("FileSystemZIPC()", third, result, trackStart);
}

bool FileSystemZIPC::unpackDisk(std::vector<uint8_t>& image) {
    image.assign(static_cast<size_t>(kLayout1541.imageSize()), 0);
    for (const SetPart& part : kSetParts) {
        std::unique_ptr<File> opened;
        File* member = openMember(_file.get(), part.digit, opened);
        if (!member) {
            logf("FileSystemZIPC::openFile(): %s not found\n", memberName(_file.get(), part.digit).c_str());
            return false;
        }
        std::vector<uint8_t> data = readStart(member, partLimit(part));
        size_t trackStart = 0;
        ZipCodeResult result = util_zipCodeUnpackPart(part.digit, data.data(), data.size(), image.data(), &trackStart);
        if (result != ZipCodeResult::kOk) {
            logDamage("openFile()", member, result, trackStart);
            return false;
        }
    }
    return true;
}

// Each opening unpacks the set as it is on disk now into a D64 image, which the disk image's
// own rules then serve from; the image is removed again once the entry is copied out.
std::unique_ptr<File> FileSystemZIPC::openFile(const char* dirPath, DirEntry* entry) {
    std::string what = util_entryPath(dirPath, entry);
    if (static_cast<int64_t>(kLayout1541.imageSize()) > util_unpackLimit()) {
        util_unpackFailed(util_unpackLimitFault(), what);
        return nullptr;
    }
    std::vector<uint8_t> image;
    if (!unpackDisk(image)) return nullptr;
    std::unique_ptr<TempFile> imageFile = util_newTempFile(what);
    if (!imageFile) return nullptr;
    if (imageFile->write(image.data(), image.size()) != image.size()) {
        util_tempWriteFailed(what);
        return nullptr;
    }
    imageFile->finishWriting();
    FileSystemD64 disk(std::move(imageFile));
    return disk.openFile(dirPath, entry);
}
