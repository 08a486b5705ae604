#include "fs/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <climits>

#include "fs/unpack_limit.h"
#include "misc/assert.h"
#include "misc/file_descriptor.h"
#include "misc/log.h"
#include "misc/util.h"
#include "platform/dos_host.h"

namespace {

const char* const kNoName = "<noname>";

bool isDosPath(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

int32_t clampSize(off_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size); }

// Opens path, which the status showed to be a regular file (or, in create mode, to be
// missing), and makes sure it still is one: a FIFO or a device would block the drive or
// never end. The descriptor stays non-blocking: that changes nothing for the data of a
// regular file, but a FIFO swapped in since the status was read cannot hang the open, and
// a pseudo-file that waits for data (such as /proc/kmsg under the default Z:) cannot hang a
// read.
FILE* openRegular(const char* path, int mode) {
    int flags = mode == File::kCreate ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDONLY;
    FileDescriptor fd(open(path, flags | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid()) return nullptr;
    struct stat st;
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    FILE* f = fdopen(fd.get(), mode == File::kCreate ? "wb+" : "rb");
    if (f) fd.release();  // the stream closes it
    return f;
}

enum class Gunzip { kOk, kDamaged, kTooBig, kWriteFailed };

// Unpacks the gzip data read from fd (which it takes over) into the file to, at most the
// unpack limit and never more than the 32-bit size of a File can tell. The size a gzip
// file declares is not looked at: it is kept modulo 4 GiB, so a bomb can declare 0, and a
// damaged file declares whatever its last bytes hold. A failed write leaves its errno.
Gunzip gunzip(int fd, const char* to) {
    int64_t limit = util_unpackLimit() < INT32_MAX ? util_unpackLimit() : INT32_MAX;
    gzFile in = gzdopen(fd, "rb");
    if (!in) {
        close(fd);
        return Gunzip::kDamaged;
    }
    gzbuffer(in, 128 * 1024);
    FILE* out = std::fopen(to, "wbe");
    if (!out) {
        int error = errno;
        gzclose(in);
        errno = error;
        return Gunzip::kWriteFailed;
    }
    char buf[65536];
    Gunzip result = Gunzip::kOk;
    int64_t total = 0;
    for (;;) {
        int n = gzread(in, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) result = Gunzip::kDamaged;
            break;
        }
        total += n;
        if (total > limit) {
            result = Gunzip::kTooBig;
            break;
        }
        if (std::fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            result = Gunzip::kWriteFailed;
            break;
        }
    }
    int error = errno;
    // gzclose also reports data that ended inside a stream.
    if (gzclose(in) != Z_OK && result == Gunzip::kOk) result = Gunzip::kDamaged;
    if (std::fclose(out) != 0 && result == Gunzip::kOk) {
        result = Gunzip::kWriteFailed;
        error = errno;
    }
    errno = error;
    return result;
}

}  // namespace

File::File(const DosHost* host, const char* dir, const char* name, int mode)
    : _mode(mode == kCreate ? "wb+" : "rb"), _name(kNoName), _host(host) {
    const char* path = dir;
    IEC_ASSERT("fs/file", path != NULL);
    _dir = dir;
    if (name) {
        _ownedName = name;
        _name = _ownedName.c_str();
    }
    _path = _dir + (name ? name : "");
    bool dosPath = isDosPath(_path);
    if (dosPath) {
        for (char& c : _path)
            if (c == '/') c = '\\';
        if (_path.find(':') == _path.size() - 1) _path += '\\';
        if (!host || !host->resolve(_path, _hostPath)) _hostPath.clear();
    } else {
        _hostPath = _path;
    }

    logf("*** File open:  %s\n", _path.c_str());

    if (_hostPath.empty()) return;
    struct stat st;
    bool known = stat(_hostPath.c_str(), &st) == 0;
    bool missing = !known && errno == ENOENT;
    if (known) {
        _isdir = S_ISDIR(st.st_mode);
        _fsize = clampSize(st.st_size);
    }
    // Only regular files become streams; create mode makes temporary files only, never a
    // file on a PC drive.
    bool openable = mode == kCreate ? !dosPath && (known ? S_ISREG(st.st_mode) : missing)
                                    : known && S_ISREG(st.st_mode);
    if (!openable) return;
    _f = openRegular(_hostPath.c_str(), mode);
    _ok = _isfile = _wasOpen = _f != nullptr;
    if (_f && mode == kRead) checkGzip();
}

void File::checkGzip() {
    unsigned char magic[2];
    size_t n = std::fread(magic, 1, 2, _f);
    std::rewind(_f);
    if (n < 2 || magic[0] != 0x1F || magic[1] != 0x8B) return;

    // The data is unpacked from the descriptor already checked to be a regular file, never
    // from the path opened a second time.
    int fd = dup(fileno(_f));
    closeStream();
    _ok = _isfile = false;
    std::string temp = fd < 0 ? std::string() : util_tempname();
    if (temp.empty()) {
        int error = errno;
        if (fd >= 0) close(fd);
        logWrite("check_gzip(): GZIP failed\n");
        util_unpackFailed(util_tempFault(error), _path);
        return;
    }
    Gunzip result = gunzip(fd, temp.c_str());
    if (result != Gunzip::kOk) {
        int error = errno;
        logWrite("check_gzip(): GZIP failed\n");
        unlink(temp.c_str());
        if (result == Gunzip::kTooBig) util_unpackFailed(util_unpackLimitFault(), _path);
        if (result == Gunzip::kWriteFailed) util_unpackFailed(util_tempFault(error), _path);
        return;
    }
    struct stat st;
    if (stat(temp.c_str(), &st) != 0) {
        unlink(temp.c_str());
        return;
    }
    _fsize = clampSize(st.st_size);
    _f = std::fopen(temp.c_str(), "rbe");
    if (!_f) {
        logWrite("check_gzip(): GZIP failed\n");
        unlink(temp.c_str());
        return;
    }
    _ok = _isfile = true;
    _gzname = temp;
    logf("check_gzip(): GZIP ok (name: %s)\n", temp.c_str());
}

void File::closeStream() {
    if (_f) std::fclose(_f);
    _f = nullptr;
}

File::~File() {
    logf("*** File close: %s\n", _path.c_str());
    closeStream();
    if (!_gzname.empty()) {
        logf("*** GZIP del:   %s\n", _gzname.c_str());
        unlink(_gzname.c_str());
    }
}

void File::rewind() {
    if (_f) std::rewind(_f);
}

bool File::seek(long offset) {
    IEC_ASSERT("fs/file", _f != NULL);
    IEC_ASSERT("fs/file", offset >= 0);
    return std::fseek(_f, offset, SEEK_SET) == 0;
}

size_t File::read(void* buf, size_t len) {
    IEC_ASSERT("fs/file", _f != NULL);
    IEC_ASSERT("fs/file", buf != NULL);
    IEC_ASSERT("fs/file", len > 0);
    return std::fread(buf, 1, len, _f);
}

size_t File::write(const void* buf, size_t len) {
    IEC_ASSERT("fs/file", _f != NULL);
    IEC_ASSERT("fs/file", buf != NULL);
    IEC_ASSERT("fs/file", len > 0);
    // Written through at once, so that a full disk shows in this result (with errno set)
    // instead of in a later flush that no caller sees.
    size_t n = std::fwrite(buf, 1, len, _f);
    return std::fflush(_f) == 0 ? n : 0;
}

int File::getc() {
    IEC_ASSERT("fs/file", _f != NULL);
    return std::fgetc(_f);
}

char* File::gets(char* buf, int maxlen) {
    IEC_ASSERT("fs/file", _f != NULL);
    IEC_ASSERT("fs/file", buf != NULL);
    IEC_ASSERT("fs/file", maxlen > 0);
    return std::fgets(buf, maxlen, _f);
}

void TempFile::finishWriting() {
    IEC_ASSERT("fs/file", _f != NULL);
    struct stat st;
    if (std::fflush(_f) == 0 && fstat(fileno(_f), &st) == 0) _fsize = clampSize(st.st_size);
    std::rewind(_f);
}

TempFile::~TempFile() {
    logf("*** File del:   %s\n", _path.c_str());
    // A file that was opened once is ours even when unpacking its gzip data later failed
    // and left no stream; one that never opened may belong to someone else.
    if (_f || _wasOpen) {
        closeStream();
        unlink(_hostPath.c_str());
    }
}
