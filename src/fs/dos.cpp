#include "fs/dos.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/block_count.h"
#include "fs/p00.h"
#include "fs/petscii_name.h"
#include "fs/temp_copy.h"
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

// One entry of a DOS directory as read, before it is listed.
struct Found {
    std::string name;      // as listed
    std::string hostName;  // as the host has it
    uint32_t blocks;
    const char* type;
    std::string c64Name;  // a PC64 file's name from its header; "" for every other file
};

// A PC64 file is listed under its C64 name unless another entry is listed so already: a
// host file whose name the C64 sees as that, or a PC64 file before it in host-name order
// (GAME.P00 before GAME.P01) with the same C64 name. It then keeps its host name, so that
// both entries stay listed and each loads by the name shown.
void nameByHeaders(std::vector<Found>& found) {
    std::vector<Found*> pc64;
    for (Found& f : found)
        if (!f.c64Name.empty()) pc64.push_back(&f);
    if (pc64.empty()) return;
    std::set<std::string> taken;
    for (const Found& f : found) taken.insert(util_hostToPetscii(f.name).substr(0, kC64NameLength));
    std::sort(pc64.begin(), pc64.end(), [](const Found* a, const Found* b) { return a->hostName < b->hostName; });
    for (Found* f : pc64)
        if (taken.insert(f->c64Name).second) f->name = f->c64Name;
}

}  // namespace

FileSystemDEV::FileSystemDEV(DosHost& host, FILE* console) : FileSystem(nullptr, "DEV", &host) {
    std::fputs("checking devices...", console);
    std::fflush(console);
    for (int d = 0; d < DosHost::kDrives; ++d) {
        if (!surveyDrive(host, d)) continue;
        char name[3];
        std::snprintf(name, sizeof name, "%c:", 'A' + d);
        _list.add(name, 0, "DEV");
        std::fprintf(console, " %c", 'A' + d);
        std::fflush(console);
    }
    int count = _list.getCount();
    if (count == 0) {
        std::fputs(" hmm, no device found!\n", console);
        std::fputs("Where am I started from?\n", console);
        std::fflush(console);
        return;
    }
    std::fprintf(console, " ok, found %d device%s.\n", count, count == 1 ? "" : "s");
    std::fflush(console);
}

std::unique_ptr<FileSystem> FileSystemDOS::check(std::unique_ptr<File>& file) {
    return util_acceptIf<FileSystemDOS>("FileSystemDOS", file, file->isDirectory());
}

FileSystemDOS::FileSystemDOS(std::unique_ptr<File> file) : FileSystem(std::move(file), "DOS Directory") {
    std::string hostDir = _file->getHostPath();
    if (hostDir.empty()) return;
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return;
    uint64_t freeBytes = 0;
    if (!_host || !_host->freeSpace(hostDir, freeBytes)) {
        closedir(dir);
        return;
    }
    uint64_t freeBlocks = freeBytes / kBlockDataBytes;  // whole blocks only
    _list.setHeader(_file->getName(), freeBlocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(freeBlocks));
    // Each entry is looked up from the directory itself, not by its whole path again.
    int at = dirfd(dir);
    std::vector<Found> found;
    while (dirent* e = readdir(dir)) {
        // ".", ".." and hidden files are left out, and so is a name holding a backslash:
        // a DOS path would read it as two names and reach something else.
        if (e->d_name[0] == '.' || std::strchr(e->d_name, '\\')) continue;
        struct stat st;
        Found f{upcase(e->d_name), e->d_name, 0, " ??? ", ""};  // ???: a dangling or looping link
        if (fstatat(at, e->d_name, &st, 0) == 0) {
            f.type = (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? " DIR " : " PRG ";
            f.blocks = static_cast<uint32_t>(util_blocksOf(st.st_size));
            // Only regular files named as PC64 files are looked into: opening every file would
            // cost more than the listing itself, and opening a FIFO or a device could block or act.
            const char* pc64Type = util_p00Type(e->d_name);
            P00Probe probe;
            if (pc64Type && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kP00HeaderSize) &&
                util_p00Probe(at, e->d_name, probe)) {
                f.c64Name = probe.name;
                f.type = pc64Type;
                f.blocks = static_cast<uint32_t>(util_blocksOf(probe.size));
            }
        }
        found.push_back(std::move(f));
    }
    closedir(dir);
    // A drive killed in the middle of a SAVE leaves its hidden temporary file behind; the
    // next run that lists the directory for writing removes it.
    DriveStatus::Code unused;
    if (isWritable()) openForWriting(unused);
    nameByHeaders(found);
    _hostNames.reserve(found.size());
    for (Found& f : found) {
        // A name from a PC64 header is PETSCII already; a host name gets its C64 form.
        bool petscii = !f.c64Name.empty() && f.name == f.c64Name;
        DirEntry* entry = petscii ? _list.add(f.name, f.blocks, f.type) : _list.addHost(f.name, f.blocks, f.type);
        if (!f.c64Name.empty()) _pc64[entry] = f.hostName;
        _hostNames[entry] = std::move(f.hostName);
    }
}

bool FileSystemDOS::sharesName(const DirEntry* entry) const {
    // Looked for when a file is opened rather than for every entry when the directory is
    // listed, which is far more often.
    for (const auto& [other, hostName] : _hostNames)
        if (other != entry && std::strcmp(other->getName(), entry->getName()) == 0) return true;
    return false;
}

std::string FileSystemDOS::getHostName(const DirEntry* entry) const {
    auto host = _hostNames.find(entry);
    return host == _hostNames.end() ? FileSystem::getHostName(entry) : host->second;
}

std::unique_ptr<File> FileSystemDOS::openFile(const char* dirPath, DirEntry* entry) {
    auto pc64 = _pc64.find(entry);
    if (pc64 == _pc64.end()) {
        // The listed name is the host name in upper case, which reaches this file only while
        // no other file of the directory has the same upper case (HELLO beside hello): those
        // are opened by their host names.
        auto host = _hostNames.find(entry);
        if (host == _hostNames.end() || host->second == entry->getName() || !sharesName(entry))
            return FileSystem::openFile(dirPath, entry);
        return std::make_unique<File>(_host, dirPath, host->second.c_str(), File::kRead);
    }
    auto source = std::make_unique<File>(_host, dirPath, pc64->second.c_str(), File::kRead);
    if (!source->isOpen()) return source;
    // The C64 file is what follows the header. A file whose header has gone since it was
    // listed is a plain host file now and is served whole.
    uint8_t header[kP00HeaderSize];
    if (util_p00Name(header, source->read(header, sizeof header)).empty()) {
        source->rewind();
        return source;
    }
    std::string what = util_entryPath(dirPath, entry);
    std::unique_ptr<TempFile> out = util_newTempFile(what);
    if (!out) return nullptr;
    char buf[64 * 1024];
    while (size_t n = source->read(buf, sizeof buf)) {
        if (out->write(buf, n) != n) {
            util_tempWriteFailed(what);
            return nullptr;
        }
    }
    out->finishWriting();
    return out;
}
