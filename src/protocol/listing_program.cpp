// The directory as a BASIC program that lists like a disk directory on the C64.

#include <cstring>

#include "fs/dir_list.h"
#include "fs/petscii_name.h"
#include "misc/util.h"
#include "misc/log.h"
#include "protocol/listing_program.h"

namespace {

constexpr uint16_t kLoadAddress = 0x0801;
// BASIC's memory ends below A000h; a program loaded past it runs over the I/O area.
constexpr uint32_t kBasicEnd = 0xa000;
// The line that counts the entries left out (as its line number), and its size with link,
// number and zero.
constexpr char kLeftOut[] = "MORE ENTRIES, NARROW WITH $:PATTERN";
constexpr uint32_t kLeftOutLine = 4 + sizeof kLeftOut;
constexpr int kNameColumns = 18;  // quoted name and its padding
constexpr int kTypeColumns = 5;

void putWord(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

// Appends one line whose body is already in body, linking it to the line after it.
void putLine(std::vector<uint8_t>& out, uint32_t& address, uint16_t number, const std::vector<uint8_t>& body) {
    address += static_cast<uint32_t>(4 + body.size());
    putWord(out, address);
    putWord(out, number);
    out.insert(out.end(), body.begin(), body.end());
}

// The header as a disk's: the title padded to 16 inside the quotes, then the disk ID and DOS
// type where the directory is a disk's.
std::vector<uint8_t> headerLine(DirList* list) {
    std::vector<uint8_t> body = {0x12, '"'};
    size_t titleLength = 0;
    for (const char* p = list->getHeader(); *p; ++p, ++titleLength) {
        uint8_t ch = static_cast<uint8_t>(*p);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
        if (ch == '\\') ch = '/';
        body.push_back(ch);
    }
    for (; titleLength < kC64NameLength; ++titleLength) body.push_back(' ');
    body.push_back('"');
    const std::string& id = list->getHeaderId();
    if (!id.empty()) {
        body.push_back(' ');
        body.insert(body.end(), id.begin(), id.end());
    }
    body.push_back(0);
    return body;
}

// An entry's line: its blocks are the line number, then the quoted name and the type.
std::vector<uint8_t> entryLine(DirEntry* e) {
    uint16_t blocks = e->getBlocks();
    std::vector<uint8_t> body;
    body.assign(blocks < 10 ? 3 : blocks < 100 ? 2 : 1, ' ');
    const char* name = e->getC64Name();
    int nameLength = static_cast<int>(std::strlen(name));
    body.push_back('"');
    body.insert(body.end(), name, name + nameLength);
    body.push_back('"');
    for (int pad = kNameColumns - (nameLength + 2); pad > 0; --pad) body.push_back(' ');
    const char* typeText = e->getType();
    int typeLength = static_cast<int>(std::strlen(typeText));
    for (int i = 0; i < kTypeColumns; ++i) body.push_back(i < typeLength ? static_cast<uint8_t>(typeText[i]) : ' ');
    body.push_back(0);
    return body;
}

}  // namespace

std::vector<uint8_t> util_listingProgram(DirList* list, const std::string& pattern, char type) {
    std::vector<uint8_t> out;
    uint32_t address = kLoadAddress;
    putWord(out, kLoadAddress);
    putLine(out, address, 0, headerLine(list));

    static const char kBlocksFree[] = "BLOCKS FREE.";
    const uint32_t closing = 4 + sizeof kBlocksFree + 2;  // the blocks-free line and the end
    uint32_t left = 0;
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        if (!util_match(pattern.c_str(), e->getC64Name()) || (type && e->getTypeLetter() != type)) continue;
        if (left) {
            ++left;
            continue;
        }
        std::vector<uint8_t> body = entryLine(e);
        // Room is kept for the line that tells what was left out, so that the program never
        // reaches past the end of BASIC memory.
        if (address + 4 + body.size() + kLeftOutLine + closing > kBasicEnd) {
            left = 1;
            continue;
        }
        putLine(out, address, e->getBlocks(), body);
    }
    if (left)
        putLine(out, address, left > 0xffff ? 0xffff : static_cast<uint16_t>(left),
                std::vector<uint8_t>(kLeftOut, kLeftOut + sizeof kLeftOut));
    // With its terminating zero.
    putLine(out, address, static_cast<uint16_t>(list->getBlocksFree()),
            std::vector<uint8_t>(kBlocksFree, kBlocksFree + sizeof kBlocksFree));
    putWord(out, 0);
    return out;
}
