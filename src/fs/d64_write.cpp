// What the C64 changes on a D64 image of a drive opened for writing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "fs/d64.h"
#include "fs/d64_image.h"
#include "fs/host_writer.h"
#include "misc/log.h"
#include "misc/util.h"
#include "platform/dos_host.h"

namespace {

// Where the image lies on the host: the drive's root, its directory and its host name.
struct ImagePlace {
    std::string root;
    std::string dir;
    std::string name;
    std::string describe() const { return dir + "/" + name; }
};

// The image as it is on disk now, read through its directory's descriptor without following
// a link; kOk, or the status that says why it cannot be changed.
DriveStatus::Code readImage(const ImagePlace& place, std::unique_ptr<HostDir>& dir, std::vector<uint8_t>& bytes) {
    dir = HostDir::open(place.root, place.dir);
    if (!dir) return errno == ENOENT ? DriveStatus::kDriveNotReady : DriveStatus::kWriteProtectOn;
    int fd = openat(dir->fd(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? DriveStatus::kDriveNotReady : DriveStatus::kWriteProtectOn;
    struct stat st;
    bool sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kLayout1541.imageSize();
    bytes.assign(static_cast<size_t>(kLayout1541.imageSize()), 0);
    size_t got = 0;
    while (sound && got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) sound = false;
        else got += static_cast<size_t>(n);
    }
    close(fd);
    // An image that changed its size since it was entered is no 35-track disk any more.
    return sound ? DriveStatus::kOk : DriveStatus::kDriveNotReady;
}

// The image as it is on disk now, when it may be changed: its BAM must hold every block that
// its directory and files use, or the next block written would land on one of them (a 1541
// trusts its BAM and would). Such an image stays as it is, and the user is told how to mend it.
DriveStatus::Code loadImage(const ImagePlace& place, std::unique_ptr<HostDir>& dir, std::unique_ptr<D64Image>& image) {
    std::vector<uint8_t> bytes;
    DriveStatus::Code status = readImage(place, dir, bytes);
    if (status != DriveStatus::kOk) return status;
    image = std::make_unique<D64Image>(std::move(bytes));
    int track, sector;
    std::string user;
    if (!image->freeInUse(track, sector, user)) return DriveStatus::kOk;
    logNotice(place.describe() + ": its BAM marks track " + std::to_string(track) + " sector " + std::to_string(sector) +
              " free, but " + (user == "the directory" ? user : "file " + user) +
              " uses it; nothing is written to this image until a disk tool's validate has mended its BAM");
    image.reset();
    return DriveStatus::kDirError;
}

// The changed image written whole beside the old one and renamed over it.
DriveStatus::Code storeImage(const ImagePlace& place, std::unique_ptr<HostDir> dir, const D64Image& image) {
    HostFileWriter writer(std::move(dir), place.name, HostFileWriter::Mode::kReplace);
    writer.write(image.bytes().data(), image.bytes().size());
    return util_writeStatus(writer.commit());
}

uint8_t typeByteOf(char type) {
    switch (type) {
    case 'S': return D64Image::kSeq;
    case 'U': return D64Image::kUsr;
    default: return D64Image::kPrg;
    }
}

bool holdsPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Collects the file in memory (a disk holds at most kMaxFileBytes) and writes it into the
// image as it is at close().
class D64FileWriter : public FileWriter {
public:
    D64FileWriter(ImagePlace place, std::string name, uint8_t typeByte, WriteMode mode, std::vector<uint8_t> start)
        : _place(std::move(place)), _name(std::move(name)), _typeByte(typeByte), _mode(mode), _data(std::move(start)) {}

    bool write(const uint8_t* data, size_t length) override {
        if (_data.size() + length > D64Image::kMaxFileBytes) {
            _tooBig = true;
            return false;
        }
        _data.insert(_data.end(), data, data + length);
        return true;
    }

    DriveStatus::Code close() override {
        if (_tooBig) return DriveStatus::kDiskFull;
        std::unique_ptr<HostDir> dir;
        std::unique_ptr<D64Image> image;
        DriveStatus::Code status = loadImage(_place, dir, image);
        if (status != DriveStatus::kOk) return status;
        status = image->saveFile(_name, _typeByte, _data, _mode != WriteMode::kCreate);
        if (status != DriveStatus::kOk) return status;
        return storeImage(_place, std::move(dir), *image);
    }

    std::string describe() const override { return _place.describe() + " (" + _name + ")"; }

private:
    ImagePlace _place;
    std::string _name;
    uint8_t _typeByte;
    WriteMode _mode;
    std::vector<uint8_t> _data;
    bool _tooBig = false;
};

}  // namespace

bool FileSystemD64::isWritable() const {
    // A gzip'd image, one with error bytes, a 40-track one and one inside an archive (a
    // temporary copy with no drive) stay read-only.
    return &_layout == &kLayout1541 && !_errorBytes && _file->getHost() &&
           std::string(_file->getRealPath()) == _file->getHostPath() &&
           !_file->getHost()->writableRoot(_file->getPath()).empty();
}

namespace {

bool placeOf(const File* file, bool writable, ImagePlace& place) {
    if (!writable) return false;
    std::string host = file->getHostPath();
    size_t slash = host.rfind('/');
    place = {file->getHost()->writableRoot(file->getPath()), host.substr(0, slash == 0 ? 1 : slash),
             host.substr(slash + 1)};
    return true;
}

}  // namespace

std::unique_ptr<FileWriter> FileSystemD64::createFile(const std::string& name, char type, WriteMode mode,
                                                      DriveStatus::Code& status) {
    ImagePlace place;
    if (!placeOf(_file.get(), isWritable(), place)) {
        status = DriveStatus::kWriteProtectOn;
        return nullptr;
    }
    if (holdsPattern(name)) {
        status = DriveStatus::kBadName;
        return nullptr;
    }
    // What the C64 must hear at once: a name that is taken or missing.
    std::unique_ptr<HostDir> dir;
    std::unique_ptr<D64Image> image;
    status = loadImage(place, dir, image);
    if (status != DriveStatus::kOk) return nullptr;
    std::vector<uint8_t> start;
    uint8_t typeByte = typeByteOf(type);
    if (mode == WriteMode::kAppend) {
        if (!image->fileData(name, start, typeByte)) {
            status = DriveStatus::kFileNotFound;
            return nullptr;
        }
    } else if (mode == WriteMode::kCreate && image->exists(name)) {
        status = DriveStatus::kFileExists;
        return nullptr;
    }
    status = DriveStatus::kOk;
    return std::make_unique<D64FileWriter>(place, name, typeByte, mode, std::move(start));
}

DriveStatus::Code FileSystemD64::scratch(const std::vector<std::string>& patterns, int& count) {
    count = 0;
    ImagePlace place;
    if (!placeOf(_file.get(), isWritable(), place)) return DriveStatus::kWriteProtectOn;
    std::unique_ptr<HostDir> dir;
    std::unique_ptr<D64Image> image;
    DriveStatus::Code status = loadImage(place, dir, image);
    if (status != DriveStatus::kOk) return status;
    count = image->scratch([&](const std::string& n) {
        for (const std::string& p : patterns)
            if (util_match(p.c_str(), n.c_str())) return true;
        return false;
    });
    if (count > 0) {
        status = storeImage(place, std::move(dir), *image);
        if (status != DriveStatus::kOk) {
            count = 0;
            return status;
        }
        logf("FileSystemD64::scratch(): %d file(s) in %s\n", count, place.describe().c_str());
    }
    return DriveStatus::kFilesScratched;
}

DriveStatus::Code FileSystemD64::rename(const std::string& from, const std::string& to) {
    ImagePlace place;
    if (!placeOf(_file.get(), isWritable(), place)) return DriveStatus::kWriteProtectOn;
    if (holdsPattern(to)) return DriveStatus::kBadName;
    std::unique_ptr<HostDir> dir;
    std::unique_ptr<D64Image> image;
    DriveStatus::Code status = loadImage(place, dir, image);
    if (status != DriveStatus::kOk) return status;
    status = image->rename(from, to);
    if (status != DriveStatus::kOk) return status;
    status = storeImage(place, std::move(dir), *image);
    if (status == DriveStatus::kOk) logf("FileSystemD64::rename(): %s in %s\n", to.c_str(), place.describe().c_str());
    return status;
}
