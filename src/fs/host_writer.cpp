#include "fs/host_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "misc/file_descriptor.h"

namespace {

constexpr size_t kBufferSize = 65536;

// A file-size limit is a full disk to the drive: the write must fail with EFBIG instead of
// the signal ending the program.
void ignoreFileSizeSignal() {
    static const bool ignored = [] {
        signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

std::string freshToken() {
    static unsigned counter = 0;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char token[40];
    std::snprintf(token, sizeof token, "%x%lx", ++counter, static_cast<unsigned long>(ts.tv_nsec));
    return token;
}

}  // namespace

HostFileWriter::HostFileWriter(std::unique_ptr<HostDir> dir, const std::string& name, Mode mode)
    : _dir(std::move(dir)), _name(name), _mode(mode) {
    ignoreFileSizeSignal();
    _buffer.reserve(kBufferSize);
    _dir->removeStaleTemps();
    HostDir::Kind kind = _dir->kind(_name);
    int source = -1;
    if (mode == Mode::kCreate && kind != HostDir::Kind::kMissing) {
        _error = EEXIST;
    } else if (mode == Mode::kReplace && kind != HostDir::Kind::kMissing && kind != HostDir::Kind::kFile) {
        _error = EEXIST;
    } else if (mode == Mode::kAppend && kind != HostDir::Kind::kFile) {
        _error = kind == HostDir::Kind::kMissing ? ENOENT : EEXIST;
    } else if (kind == HostDir::Kind::kFile) {
        source = openat(_dir->fd(), _name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (source < 0) _error = errno;
    }
    if (_error == 0) _error = openTemp(source);
    if (source >= 0) close(source);
}

int HostFileWriter::openTemp(int source) {
    for (int attempt = 0; attempt < 100 && _fd < 0; ++attempt) {
        _temp = HostDir::tempName(freshToken());
        _fd = openat(_dir->fd(), _temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (_fd < 0 && errno != EEXIST) return errno;
    }
    if (_fd < 0) return EEXIST;
    if (source < 0) return 0;
    struct stat st;
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = errno ? errno : EEXIST;
        fail(error);
        return error;
    }
    // The replacement keeps the old file's read, write and execute bits, never set-user-ID,
    // set-group-ID or sticky: the new file is the serving user's, and the C64's bytes must not
    // become a program that runs as that user (root) for anyone.
    fchmod(_fd, st.st_mode & 0777);
    if (_mode != Mode::kAppend) return 0;
    unsigned char chunk[kBufferSize];
    for (;;) {
        ssize_t n = ::read(source, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            fail(error);
            return error;
        }
        if (n == 0) return 0;
        if (!write(chunk, static_cast<size_t>(n))) return _error;
    }
}

HostFileWriter::~HostFileWriter() {
    if (!_committed) fail(ECANCELED);
}

void HostFileWriter::fail(int error) {
    if (_error == 0) _error = error;
    if (_fd >= 0) {
        close(_fd);
        _fd = -1;
        unlinkat(_dir->fd(), _temp.c_str(), 0);
    }
    _buffer.clear();
}

bool HostFileWriter::flush() {
    if (!util_writeAll(_fd, _buffer.data(), _buffer.size())) {
        fail(errno);
        return false;
    }
    _buffer.clear();
    return true;
}

bool HostFileWriter::write(const void* data, size_t length) {
    if (_error) return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        size_t n = std::min(length, kBufferSize - _buffer.size());
        _buffer.insert(_buffer.end(), p, p + n);
        p += n;
        length -= n;
        _size += n;
        if (_buffer.size() == kBufferSize && !flush()) return false;
    }
    return true;
}

int HostFileWriter::commit() {
    if (_error) return _error;
    if (!flush()) return _error;
    if (fsync(_fd) != 0) {
        fail(errno);
        return _error;
    }
    int fd = _fd;
    _fd = -1;
    if (close(fd) != 0) {
        int error = errno;
        unlinkat(_dir->fd(), _temp.c_str(), 0);
        _error = error;
        return _error;
    }
    int error = 0;
    if (_mode == Mode::kCreate) {
        error = _dir->rename(_temp, _name);
    } else if (renameat(_dir->fd(), _temp.c_str(), _dir->fd(), _name.c_str()) != 0) {
        error = errno;
    }
    if (error) {
        unlinkat(_dir->fd(), _temp.c_str(), 0);
        _error = error;
        return _error;
    }
    _committed = true;
    // The rename itself must survive a crash as well as the data.
    _dir->sync();
    return 0;
}
