#include "fs/lnx.h"

#include <cstring>
#include <string>
#include <vector>

#include "fs/block_count.h"
#include "fs/temp_copy.h"
#include "misc/log.h"

namespace {

constexpr size_t kBlock = kBlockDataBytes;  // the signature and the entry count lie in the first block
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kFill = 0xA0;
// Directory lengths are 16-bit; a longer directory cannot be told from a shorter one.
constexpr long kMaxDirBlocks = 0xFFFF / kBlock;

// Where the signature line's text starts (behind its leading carriage return, which follows
// the first run of three zero bytes), or 0 when the block holds no such line.
size_t signatureText(const uint8_t* block) {
    size_t p = 0;
    while (p <= kBlock - 3 && !(block[p] == 0 && block[p + 1] == 0 && block[p + 2] == 0)) ++p;
    if (p + 3 > kBlock - 1 || block[p + 3] != kCR) return 0;
    return p + 4;
}

// The first position from p on holding c, or kBlock when there is none in the block.
size_t find(const uint8_t* block, size_t p, uint8_t c) {
    while (p < kBlock && block[p] != c) ++p;
    return p;
}

size_t skipSpaces(const uint8_t* block, size_t p) {
    while (p < kBlock && block[p] == ' ') ++p;
    return p;
}

bool isSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number as the C library reads one: leading white space, a sign, digits up to the
// first other character; no digits read as 0. Saturates instead of overflowing.
long number(const uint8_t* p, const uint8_t* end) {
    while (p < end && isSpace(*p)) ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value < 100000000 ? value * 10 + (*p - '0') : value;
    return negative ? -value : value;
}

struct Directory {
    std::vector<uint8_t> bytes;  // the whole directory, from the start of the archive
    size_t pos = 0;              // where the next member line starts
    uint16_t count = 0;
    uint16_t length = 0;
};

struct Member {
    std::string name;
    uint16_t blocks = 0;
    uint8_t type = 0;
    long lastBlock = 0;  // the last block's byte count plus one
};

// Parses the header in the first block and reads the whole directory.
bool readDirectory(File* file, Directory& dir) {
    uint8_t block[kBlock];
    file->rewind();
    if (file->read(block, kBlock) != kBlock) return false;
    size_t text = signatureText(block);
    if (text == 0) return false;

    size_t size = skipSpaces(block, text);
    size_t sizeEnd = find(block, size, ' ');
    if (sizeEnd >= kBlock) return false;
    long blocks = number(block + size, block + sizeEnd);
    if (blocks < 1 || blocks > kMaxDirBlocks) return false;

    size_t countLine = find(block, text, kCR) + 1;
    if (countLine >= kBlock) return false;
    size_t countEnd = find(block, countLine, kCR);
    if (countEnd >= kBlock) return false;
    dir.count = static_cast<uint16_t>(number(block + countLine, block + countEnd));
    if (dir.count == 0) return false;

    dir.length = static_cast<uint16_t>(blocks * kBlock);
    dir.bytes.resize(dir.length);
    dir.pos = countEnd + 1;
    file->rewind();
    return file->read(dir.bytes.data(), dir.length) == dir.length;
}

// The next line of the directory, without its carriage return; false when no complete line
// is left.
bool nextLine(Directory& dir, const uint8_t*& line, size_t& length) {
    const uint8_t* start = dir.bytes.data() + dir.pos;
    const uint8_t* end = dir.bytes.data() + dir.bytes.size();
    if (dir.pos >= dir.bytes.size()) return false;
    const void* cr = std::memchr(start, kCR, static_cast<size_t>(end - start));
    if (!cr) return false;
    line = start;
    length = static_cast<size_t>(static_cast<const uint8_t*>(cr) - start);
    dir.pos += length + 1;
    return true;
}

// Trailing 0xA0 fill within the first 16 characters ends the name; 0xA0 between other
// characters becomes a space. The first character stays whatever it is.
std::string cleanName(const uint8_t* raw, size_t length) {
    const void* zero = std::memchr(raw, 0, length);
    if (zero) length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - raw);
    std::string name(reinterpret_cast<const char*>(raw), length);
    bool inName = false;
    for (size_t i = (length < 16 ? length : 16); i-- > 1;) {
        if (static_cast<uint8_t>(name[i]) != kFill) inName = true;
        else if (inName) name[i] = ' ';
        else name.resize(i);
    }
    return name;
}

// Name, block count, type and last-block count; a relative file carries its record length
// on a line of its own before the last-block count, as the archivers write it.
bool nextMember(Directory& dir, Member& member) {
    const uint8_t* lines[5];
    size_t lengths[5];
    for (int i = 0; i < 3; ++i)
        if (!nextLine(dir, lines[i], lengths[i])) return false;
    member.type = lengths[2] ? lines[2][0] : 0;
    int last = member.type == 'R' ? 4 : 3;
    for (int i = 3; i <= last; ++i)
        if (!nextLine(dir, lines[i], lengths[i])) return false;
    member.name = cleanName(lines[0], lengths[0]);
    member.blocks = static_cast<uint16_t>(number(lines[1], lines[1] + lengths[1]));
    member.lastBlock = number(lines[last], lines[last] + lengths[last]);
    return true;
}

const char* typeText(uint8_t type) {
    switch (type) {
        case 'P': return " PRG ";
        case 'S': return " SEQ ";
        case 'R': return " REL ";
        case 'U': return " USR ";
        default: return " ??? ";
    }
}

// The member's length: its full blocks, then the last block, whose count is stored plus one.
// A count of 0 or 1 (or below) leaves the last block empty; one above 255 cannot be more than
// the block holds.
long memberLength(const Member& member) {
    if (member.blocks == 0) return 0;
    long last = member.lastBlock - 1;
    if (last < 0) last = 0;
    if (last > static_cast<long>(kBlock)) last = kBlock;
    return (member.blocks - 1L) * static_cast<long>(kBlock) + last;
}

}  // namespace

std::unique_ptr<FileSystem> FileSystemLNX::check(std::unique_ptr<File>& file) {
    bool ok = false;
    if (file->isFile()) {
        uint8_t block[kBlock];
        size_t n = file->read(block, kBlock);
        file->rewind();
        size_t text = n == kBlock ? signatureText(block) : 0;
        if (text != 0) {
            size_t p = skipSpaces(block, text);
            while (p < kBlock && block[p] != ' ' && block[p] != kCR) ++p;
            p = skipSpaces(block, p);
            size_t end = find(block, p, kCR);
            ok = end < kBlock &&
                 std::string(reinterpret_cast<char*>(block + p), end - p).find("LYNX") != std::string::npos;
        }
    }
    return util_acceptIf<FileSystemLNX>("FileSystemLNX", file, ok);
}

FileSystemLNX::FileSystemLNX(std::unique_ptr<File> file) : FileSystem(std::move(file), "LYNX Archive") {
    Directory dir;
    if (!readDirectory(_file.get(), dir)) return;
    _list.setHeader(_file->getName(), 0);
    Member member;
    for (int i = 0; i < dir.count && nextMember(dir, member); ++i)
        _list.add(member.name, member.blocks, typeText(member.type));
}

std::unique_ptr<File> FileSystemLNX::openFile(const char* dirPath, DirEntry* entry) {
    Directory dir;
    if (!readDirectory(_file.get(), dir)) return nullptr;
    Member member;
    long offset = dir.length;
    bool found = false;
    for (int i = 0; i < dir.count && !found; ++i) {
        if (!nextMember(dir, member)) return nullptr;
        found = member.name == entry->getName();
        if (!found) offset += member.blocks * static_cast<long>(kBlock);
    }
    if (!found || !_file->seek(offset)) return nullptr;

    std::string what = util_entryPath(dirPath, entry);
    std::unique_ptr<TempFile> out = util_newTempFile(what);
    if (!out) return nullptr;
    uint8_t buf[kBlock];
    for (long left = memberLength(member); left > 0;) {
        size_t want = left < static_cast<long>(kBlock) ? static_cast<size_t>(left) : kBlock;
        bool cut = _file->read(buf, want) != want;
        if (cut || out->write(buf, want) != want) {
            if (cut)
                logNotice(std::string("FileSystemLNX::openFile(): ") + _file->getPath() + ": " + entry->getName() +
                          " runs past the end of the archive, not served");
            else
                util_tempWriteFailed(what);
            return nullptr;
        }
        left -= static_cast<long>(want);
    }
    out->finishWriting();
    return out;
}
