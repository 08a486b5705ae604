#include "fs/archive_lib.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fs/archive.h"
#include "misc/util.h"

namespace {

class ArchiveReader {
public:
    ArchiveReader(const char* path, ArchiveFormat format) : _a(archive_read_new()) {
        switch (format) {
        case ArchiveFormat::kLHA: archive_read_support_format_lha(_a); break;
        case ArchiveFormat::kTAR: archive_read_support_format_tar(_a); break;
        // The central directory, as the ZIP tools list it.
        case ArchiveFormat::kZIP: archive_read_support_format_zip_seekable(_a); break;
        }
        _open = archive_read_open_filename(_a, path, 16384) == ARCHIVE_OK;
    }
    ~ArchiveReader() { archive_read_free(_a); }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next member's header, or null at the end or at damage.
    archive_entry* next() {
        if (!_open) return nullptr;
        archive_entry* e = nullptr;
        int r = archive_read_next_header(_a, &e);
        return r == ARCHIVE_OK || r == ARCHIVE_WARN ? e : nullptr;
    }
    // The current member's data into fd; true when it all arrived and checked out.
    bool copyData(int fd) { return archive_read_data_into_fd(_a, fd) == ARCHIVE_OK; }

private:
    archive* _a;
    bool _open;
};

ArchiveMember memberOf(archive_entry* e) {
    const char* path = archive_entry_pathname(e);
    if (!path) path = archive_entry_pathname_utf8(e);
    ArchiveMember m;
    m.name = path ? path : "";
    bool dir = archive_entry_filetype(e) == AE_IFDIR;
    if (dir && (m.name.empty() || m.name.back() != '/')) m.name += '/';
    m.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    return m;
}

bool isPlainFile(archive_entry* e) { return archive_entry_filetype(e) == AE_IFREG; }

// The current member's bytes into the existing file outName; true when all of them arrived
// and checked out.
bool writeData(ArchiveReader& reader, archive_entry* e, const char* outName) {
    int fd = open(outName, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = reader.copyData(fd);
    struct stat st;
    ok = ok && fstat(fd, &st) == 0 && (!archive_entry_size_is_set(e) || st.st_size == archive_entry_size(e));
    return close(fd) == 0 && ok;
}

}  // namespace

std::vector<ArchiveMember> util_archiveMembers(const char* path, ArchiveFormat format) {
    std::vector<ArchiveMember> members;
    ArchiveReader reader(path, format);
    while (archive_entry* e = reader.next()) members.push_back(memberOf(e));
    return members;
}

bool util_archiveExtract(const char* path, ArchiveFormat format, int32_t index, const char* name,
                         const char* outName) {
    std::string target;  // the member whose bytes are meant
    {
        ArchiveReader reader(path, format);
        archive_entry* e = nullptr;
        for (int32_t i = 0; i <= index; ++i) {
            e = reader.next();
            if (!e) return false;
        }
        if (memberOf(e).name != name) return false;
        // A hard link's bytes are those of the earlier member it names.
        const char* link = archive_entry_hardlink(e);
        if (!link) return isPlainFile(e) && writeData(reader, e, outName);
        target = link;
    }
    ArchiveReader reader(path, format);
    for (int32_t i = 0; i < index; ++i) {
        archive_entry* e = reader.next();
        if (!e) return false;
        if (isPlainFile(e) && !archive_entry_hardlink(e) && target == memberOf(e).name)
            return writeData(reader, e, outName);
    }
    return false;
}

FileSystemLibArchive::FileSystemLibArchive(File* file, const char* title, ArchiveFormat format, bool withSizes)
    : FileSystemArchive(file, title), _format(format), _withSizes(withSizes) {
    if (file->isFile()) readListing(file->getRealPath());
}

void FileSystemLibArchive::readListing(const char* archiveName) {
    addMembers(util_archiveMembers(archiveName, _format), _withSizes);
}

File* FileSystemLibArchive::openFile(const char*, DirEntry* entry) {
    if (!_file->isFile()) return nullptr;
    std::string temp = util_tempname();
    if (temp.empty()) return nullptr;
    bool written =
        util_archiveExtract(_file->getRealPath(), _format, entry->getIndex(), entry->getName(), temp.c_str());
    return memberFile(temp, written);
}

FileSystem* FileSystemLHA::check(File* file) {
    return util_logCheck("FileSystemLHA", file, hasMagic(file, 2, "-lh")) ? new FileSystemLHA(file) : nullptr;
}

FileSystemLHA::FileSystemLHA(File* file)
    : FileSystemLibArchive(file, "External Archiver (LHA)", ArchiveFormat::kLHA, true) {}

FileSystem* FileSystemTAR::check(File* file) {
    return util_logCheck("FileSystemTAR", file, hasMagic(file, 257, "ustar")) ? new FileSystemTAR(file) : nullptr;
}

FileSystemTAR::FileSystemTAR(File* file)
    : FileSystemLibArchive(file, "External Archiver (TAR)", ArchiveFormat::kTAR, false) {}

FileSystem* FileSystemZIP::check(File* file) {
    return util_logCheck("FileSystemZIP", file, hasMagic(file, 0, "PK")) ? new FileSystemZIP(file) : nullptr;
}

FileSystemZIP::FileSystemZIP(File* file)
    : FileSystemLibArchive(file, "External Archiver (ZIP)", ArchiveFormat::kZIP, true) {}
