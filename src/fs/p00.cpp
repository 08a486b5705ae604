#include "fs/p00.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstring>

#include "misc/file_descriptor.h"

namespace {

constexpr char kSignature[] = "C64File";  // with its terminating zero: 8 bytes
constexpr size_t kNameAt = 8;
constexpr size_t kNameLength = 16;

// The letter of the PC64 extension (a dot, a letter, two digits) that name's first length
// characters end in, in lower case; 0 when they end in none. Asked of every file listed, so
// it makes no copies.
char pc64Letter(const char* name, size_t length) {
    if (length < 4 || name[length - 4] != '.') return 0;
    if (!std::isdigit(static_cast<unsigned char>(name[length - 2])) ||
        !std::isdigit(static_cast<unsigned char>(name[length - 1])))
        return 0;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(name[length - 3])));
}

}  // namespace

std::string util_p00Name(const uint8_t* header, size_t size) {
    if (size < kP00HeaderSize || std::memcmp(header, kSignature, sizeof kSignature) != 0) return "";
    std::string name;
    for (size_t i = kNameAt; i < kNameAt + kNameLength && header[i] != 0 && header[i] != 0xA0; ++i)
        name += static_cast<char>(header[i]);
    return name;
}

const char* util_p00Type(const char* hostName) {
    size_t length = std::strlen(hostName);
    auto lower = [&](size_t at) { return std::tolower(static_cast<unsigned char>(hostName[at])); };
    if (length >= 3 && hostName[length - 3] == '.' && lower(length - 2) == 'g' && lower(length - 1) == 'z') length -= 3;
    switch (pc64Letter(hostName, length)) {
    case 'p': return " PRG ";
    case 's': return " SEQ ";
    case 'u': return " USR ";
    case 'r': return " REL ";
    default: return nullptr;
    }
}

bool util_p00Probe(int dirFd, const char* name, P00Probe& out) {
    FileDescriptor fd(openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    struct stat st;
    uint8_t header[kP00HeaderSize];
    ssize_t n = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) ? pread(fd.get(), header, sizeof header, 0) : -1;
    if (n < 2) return false;
    if (header[0] != 0x1F || header[1] != 0x8B) {
        out.name = util_p00Name(header, static_cast<size_t>(n));
        out.size = static_cast<uint32_t>(st.st_size - static_cast<off_t>(kP00HeaderSize));
        return !out.name.empty();
    }
    // gzip'd: the header from the unpacked start, the size from the trailer (the unpacked
    // size modulo 2^32, which is what a single stream of a C64 file records exactly).
    uint8_t trailer[4];
    bool sized = pread(fd.get(), trailer, sizeof trailer, st.st_size - 4) == 4;
    gzFile in = gzdopen(fd.get(), "rb");
    if (!in) return false;
    fd.release();  // the gzip stream closes it
    int unpacked = gzread(in, header, sizeof header);
    gzclose(in);
    out.name = unpacked > 0 ? util_p00Name(header, static_cast<size_t>(unpacked)) : "";
    uint32_t total = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24;
    out.size = total >= kP00HeaderSize ? total - static_cast<uint32_t>(kP00HeaderSize) : 0;
    return sized && !out.name.empty();
}
