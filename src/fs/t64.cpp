#include "fs/t64.h"

#include <cstring>
#include <string>

#include "fs/block_count.h"
#include "fs/temp_copy.h"
#include "misc/log.h"

namespace {

constexpr size_t kHeaderSize = 64;
constexpr size_t kSlotSize = 32;
constexpr size_t kSignatureBytes = 20;

struct Slot {
    uint8_t type;
    uint16_t start;
    uint16_t end;
    uint32_t offset;
    std::string name;
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The name up to a zero byte, its trailing spaces removed; the first character always stays.
std::string cleanName(const uint8_t* raw) {
    std::string name;
    for (size_t i = 0; i < 16 && raw[i] != 0; ++i) name += static_cast<char>(raw[i]);
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    return name;
}

const char* typeText(uint8_t type) { return type == 1 ? " PRG " : type == 3 ? " USR " : " ??? "; }

// Reads the 64-byte header at the current position; false when it is short.
bool readHeader(File* file, uint8_t* header) { return file->read(header, kHeaderSize) == kHeaderSize; }

int slotCount(const uint8_t* header) { return static_cast<int16_t>(le16(header + 0x22)); }

// Reads the next slot behind the ones read before; false when it is not there whole.
bool readSlot(File* file, Slot& slot) {
    uint8_t raw[kSlotSize];
    if (file->read(raw, kSlotSize) != kSlotSize) return false;
    slot.type = raw[0];
    slot.start = le16(raw + 2);
    slot.end = le16(raw + 4);
    slot.offset = le32(raw + 8);
    slot.name = cleanName(raw + 0x10);
    return true;
}

}  // namespace

std::unique_ptr<FileSystem> FileSystemT64::check(std::unique_ptr<File>& file) {
    static const char* const kSignatures[] = {"C64 tape file", "C64 tape image file", "C64S tape file",
                                              "C64S tape image file"};
    bool ok = false;
    if (file->isFile()) {
        char start[kSignatureBytes];
        size_t n = file->read(start, kSignatureBytes);
        file->rewind();
        for (const char* signature : kSignatures)
            if (n == kSignatureBytes && std::memcmp(start, signature, std::strlen(signature)) == 0) ok = true;
    }
    return util_acceptIf<FileSystemT64>("FileSystemT64", file, ok);
}

FileSystemT64::FileSystemT64(std::unique_ptr<File> file) : FileSystem(std::move(file), "Tape Image (T64)") {
    uint8_t header[kHeaderSize];
    _file->rewind();
    if (!readHeader(_file.get(), header)) return;
    std::string tape;
    for (size_t i = 0x28; i < 0x28 + 24 && header[i] != 0; ++i) tape += static_cast<char>(header[i]);
    _list.setHeader(tape.c_str(), 0);

    Slot slot;
    for (int i = 0, count = slotCount(header); i < count && readSlot(_file.get(), slot); ++i) {
        if (slot.type == 0) continue;
        int64_t blocks = util_blocksOf(static_cast<int64_t>(slot.end) - static_cast<int64_t>(slot.start));
        _list.add(slot.name, static_cast<uint32_t>(blocks), typeText(slot.type));
    }
}

std::unique_ptr<File> FileSystemT64::openFile(const char* dirPath, DirEntry* entry) {
    uint8_t header[kHeaderSize];
    _file->rewind();
    if (!readHeader(_file.get(), header)) return nullptr;
    Slot slot;
    bool found = false;
    for (int i = 0, count = slotCount(header); i < count && !found; ++i) {
        if (!readSlot(_file.get(), slot)) return nullptr;
        found = slot.type != 0 && slot.name == entry->getName();
    }
    if (!found) return nullptr;

    // Data that lies wholly or partly past the container's end cannot be served: a program
    // cut short would run as garbage on the C64.
    size_t want = slot.end > slot.start ? slot.end - slot.start : 1;
    int64_t end = static_cast<int64_t>(slot.offset) + static_cast<int64_t>(want);
    if (end > _file->getSize()) {
        logNotice(std::string("FileSystemT64::openFile(): ") + _file->getPath() + ": " + entry->getName() +
                  " ends at byte " + std::to_string(end) + " of a " + std::to_string(_file->getSize()) +
                  "-byte image, not served");
        return nullptr;
    }
    std::string what = util_entryPath(dirPath, entry);
    std::unique_ptr<TempFile> out = util_newTempFile(what);
    if (!out) return nullptr;
    const uint8_t address[2] = {static_cast<uint8_t>(slot.start & 0xFF), static_cast<uint8_t>(slot.start >> 8)};
    bool ok = out->write(address, 2) == 2;
    if (!ok) util_tempWriteFailed(what);
    ok = ok && _file->seek(static_cast<long>(slot.offset));
    uint8_t buf[4096];
    while (ok && want > 0) {
        size_t got = _file->read(buf, want < sizeof buf ? want : sizeof buf);
        ok = got > 0 && out->write(buf, got) == got;
        if (got > 0 && !ok) util_tempWriteFailed(what);
        want -= got;
    }
    if (!ok) {
        return nullptr;
    }
    out->finishWriting();
    return out;
}
