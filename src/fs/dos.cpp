#include "fs/dos.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_host.h"

namespace {

// The survey's test of one drive: a drive exists when selecting it makes it current, and
// the floppies A: and B: only as far as the equipment word counts them.
bool surveyDrive(DosHost& host, int d) {
    int remembered = host.getCurrentDrive();
    host.setCurrentDrive(d);
    int readBack = host.getCurrentDrive();
    host.setCurrentDrive(remembered);
    if (readBack != d) return false;
    if (d <= 1) {
        uint16_t equipment = host.equipmentWord();
        if (!(equipment & 0x0001)) return false;
        if (((equipment >> 6) & 3) < d) return false;
    }
    return true;
}

std::string upcase(const char* name) {
    std::string s = name;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

FileSystemDEV::FileSystemDEV(DosHost& host, FILE* console) : FileSystem(nullptr, "DEV", &host) {
    std::fputs("checking devices...", console);
    std::fflush(console);
    for (int d = 0; d < DosHost::kDrives; ++d) {
        if (!surveyDrive(host, d)) continue;
        char name[3];
        std::snprintf(name, sizeof name, "%c:", 'A' + d);
        _list->add(name, 0, "DEV");
        std::fprintf(console, " %c", 'A' + d);
        std::fflush(console);
    }
    int count = _list->getCount();
    if (count == 0) {
        std::fputs(" hmm, no device found!\n", console);
        std::fputs("Where am I started from?\n", console);
        std::fflush(console);
        std::exit(1);
    }
    std::fprintf(console, " ok, found %d device%s.\n", count, count == 1 ? "" : "s");
    std::fflush(console);
}

FileSystem* FileSystemDOS::check(File* file) {
    return util_logCheck("FileSystemDOS", file, file->isDirectory()) ? new FileSystemDOS(file) : nullptr;
}

FileSystemDOS::FileSystemDOS(File* file) : FileSystem(file, "DOS Directory") {
    std::string hostDir = file->getHostPath();
    if (hostDir.empty()) return;
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return;
    uint64_t freeBytes = 0;
    if (!_host || !_host->freeSpace(hostDir, freeBytes)) {
        closedir(dir);
        return;
    }
    uint64_t freeBlocks = freeBytes / 254;
    _list->setHeader(file->getName(), freeBlocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(freeBlocks));
    if (hostDir.back() != '/') hostDir += '/';
    std::string entryPath = hostDir;
    while (dirent* e = readdir(dir)) {
        // ".", ".." and hidden files are left out, and so is a name holding a backslash:
        // a DOS path would read it as two names and reach something else.
        if (e->d_name[0] == '.' || std::strchr(e->d_name, '\\')) continue;
        entryPath.resize(hostDir.size());
        entryPath += e->d_name;
        struct stat st;
        const char* type;
        uint32_t blocks = 0;
        if (stat(entryPath.c_str(), &st) != 0) {
            type = " ??? ";  // a dangling or looping link: no size to count
        } else {
            type = (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? " DIR " : " PRG ";
            blocks = static_cast<uint32_t>((static_cast<uint64_t>(st.st_size) + 253) / 254);
        }
        _list->add(upcase(e->d_name), blocks, type);
    }
    closedir(dir);
}
