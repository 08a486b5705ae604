#include "disk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "image_support.h"
#include "test_support.h"

const std::vector<DiskFormat>& diskFormats() {
    static const std::vector<DiskFormat> kFormats = {
        {"D64", "", "d64", kLayout1541, 664, "Disk Image (D64)", 100000},
        // 180,000 bytes are 709 blocks: more than 35 tracks hold.
        {"D64, 40 tracks (SpeedDOS)", "-4", "d64", kLayout1541Extended, 664 + 85, "Disk Image (D64)", 180000},
        {"D64, 40 tracks (DolphinDOS)", "-5", "d64", kLayout1541Extended, 664 + 85, "Disk Image (D64)", 180000},
        // 250,000 bytes are 985 blocks: more than one side holds.
        {"D71", "", "d71", kLayout1571, 1328, "Disk Image (D71)", 250000},
        {"D81", "", "d81", kLayout1581, 3160, "Disk Image (D81)", 500000},
    };
    return kFormats;
}

void PrintTo(const DiskFormat& format, std::ostream* out) { *out << format.what; }

std::string DiskFile::bytes() const { return testBytes(size, seed); }

bool makeDiskImage(const DiskFormat& format, const std::string& image, const std::vector<DiskFile>& files) {
    std::string data = image + ".data";
    std::string cmd = std::string("cc1541 -q -m -n games -i 'xy 2a' ") + format.flags;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string path = data + std::to_string(i);
        writeFile(path, files[i].bytes());
        cmd += std::string(" -N -T ") + files[i].type + " -f " + quote(files[i].name) + " -w " + path;
    }
    bool made = run(cmd + " " + quote(image) + " >/dev/null") == 0;
    for (size_t i = 0; i < files.size(); ++i) std::remove((data + std::to_string(i)).c_str());
    return made;
}

uint8_t* DiskBytes::sector(int track, int number) {
    int index = layout.sectorIndex(track, number);
    return index < 0 ? nullptr : reinterpret_cast<uint8_t*>(&bytes[static_cast<size_t>(index) * 256]);
}

uint8_t* DiskBytes::entry(const std::string& name) {
    for (uint8_t* s = sector(header()[0], header()[1]); s; s = s[0] ? sector(s[0], s[1]) : nullptr) {
        for (int slot = 0; slot < 8; ++slot) {
            uint8_t* e = s + 32 * slot;
            std::string stored(reinterpret_cast<const char*>(e + 5), 16);
            if (e[2] && stored.substr(0, stored.find('\xA0')) == name) return e;
        }
    }
    return nullptr;
}

std::vector<std::pair<int, int>> DiskBytes::chain(const std::string& name) {
    std::vector<std::pair<int, int>> sectors;
    const uint8_t* e = entry(name);
    for (int t = e[3], s = e[4]; t != 0;) {
        sectors.emplace_back(t, s);
        const uint8_t* at = sector(t, s);
        t = at[0];
        s = at[1];
    }
    return sectors;
}

void DiskBytes::addErrorBytes() { bytes.append(static_cast<size_t>(layout.sectors()), '\x01'); }

void DiskBytes::setError(int track, int number, uint8_t code) {
    bytes[static_cast<size_t>(layout.imageSize() + layout.sectorIndex(track, number))] = static_cast<char>(code);
}

void putDirEntry(uint8_t* dirSector, int slot, uint8_t type, int track, int sector, const char* name, int blocks) {
    uint8_t* e = dirSector + 32 * slot;
    e[2] = type;
    e[3] = static_cast<uint8_t>(track);
    e[4] = static_cast<uint8_t>(sector);
    std::memset(e + 5, 0xA0, 16);
    std::memcpy(e + 5, name, std::strlen(name));
    e[30] = blocks & 0xFF;
    e[31] = static_cast<uint8_t>(blocks >> 8);
}

void DiskBytes::formatPartition(int first, int tracks, const char* name) {
    uint8_t* header = sector(first, 0);
    std::memset(header, 0, 4 * 256);
    header[0] = static_cast<uint8_t>(first);
    header[1] = 3;
    header[2] = 'D';
    std::memset(header + 4, 0xA0, 25);
    std::memcpy(header + 4, name, std::strlen(name));
    std::memcpy(header + 0x16, "PT", 2);
    std::memcpy(header + 0x19, "3D", 2);
    sector(first, 1)[0] = static_cast<uint8_t>(first);
    sector(first, 1)[1] = 2;
    for (int t = first; t < first + tracks; ++t)
        sector(first, t <= 40 ? 1 : 2)[0x10 + 6 * ((t - 1) % 40)] = t == first ? 36 : 40;
    sector(first, 3)[1] = 0xFF;
}

void DiskBytes::putChain(int track, const std::string& data) {
    for (size_t at = 0, number = 0; at < data.size(); at += 254, ++number) {
        uint8_t* s = sector(track, static_cast<int>(number));
        if (!s) {
            ADD_FAILURE() << "a chain of " << data.size() << " bytes does not fit on track " << track;
            return;
        }
        size_t n = std::min<size_t>(254, data.size() - at);
        std::memcpy(s + 2, data.data() + at, n);
        bool last = at + 254 >= data.size();
        s[0] = last ? 0 : static_cast<uint8_t>(track);
        s[1] = static_cast<uint8_t>(last ? n + 1 : number + 1);
    }
}
