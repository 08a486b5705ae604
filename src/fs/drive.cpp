#include "fs/drive.h"

#include <sys/stat.h>

#include <cstring>

#include "fs/d64.h"
#include "fs/fs_fact.h"
#include "platform/dos_host.h"
#include "misc/util.h"

Drive::Drive(FileSystemFactory* factory, int device) : _device(device), _factory(factory) {
    _stack.push_back(_factory->create(nullptr, nullptr, nullptr));
}

Drive::~Drive() {
    while (!_stack.empty()) _stack.pop_back();
}

std::string Drive::getPath() {
    // Grows by doubling from 1024 bytes, so that no depth or name length is too long.
    std::vector<char> buffer(1024);
    size_t length = 0;
    buffer[0] = '\0';
    for (const std::unique_ptr<FileSystem>& level : _stack) {
        const char* name = level->getEnteredName();
        if (!name) continue;
        size_t n = std::strlen(name);
        size_t need = length + n + 2;
        if (need > buffer.size()) {
            size_t size = buffer.size();
            while (size < need) size *= 2;
            buffer.resize(size);
        }
        std::memcpy(buffer.data() + length, name, n);
        length += n;
        buffer[length++] = '/';
        buffer[length] = '\0';
    }
    return std::string(buffer.data(), length);
}

DirEntry* Drive::find(const char* pattern, char type, bool* typeMismatch) {
    DirList* list = getDirList();
    DirEntry* match = nullptr;
    bool otherType = false;
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        bool exact = std::strcmp(pattern, e->getC64Name()) == 0;
        if (!exact && (match || !util_match(pattern, e->getC64Name()))) continue;
        if (type && e->getTypeLetter() != type) {
            otherType = true;
            continue;
        }
        match = e;
        if (exact) break;
    }
    if (typeMismatch) *typeMismatch = !match && otherType;
    return match;
}

std::unique_ptr<File> Drive::openEntry(DirEntry* entry) {
    std::unique_ptr<File> file = _stack.back()->openFile(getPath().c_str(), entry);
    _unreadable = !file && _stack.back()->lastReadError(_unreadableTrack, _unreadableSector);
    return file;
}

std::unique_ptr<File> Drive::open(const char* pattern) {
    _unreadable = false;
    DirEntry* e = find(pattern);
    return e ? openEntry(e) : nullptr;
}

void Drive::setOpenFailure() {
    if (_unreadable) _status.set(DriveStatus::kReadError, _unreadableTrack, _unreadableSector);
    else _status.set(DriveStatus::kFileNotFound);
}

void Drive::changed(int cursor) {
    ++_generation;
    _lastCursor = cursor;
}

bool Drive::enter(DirEntry* e) {
    FileSystem* fs = _stack.back().get();
    std::unique_ptr<FileSystem> entered = _factory->create(this, fs, e);
    if (!entered) return false;
    fs->setEntered(e);
    _stack.push_back(std::move(entered));
    return true;
}

int Drive::leave() {
    if (_stack.size() == 1) return 0;
    _stack.pop_back();
    DirEntry* left = _stack.back()->setEntered(nullptr);
    return left ? left->getIndex() : 0;
}

int Drive::chdir(const char* name) {
    if (!name || name[0] == '\0') return -1;
    if (std::strcmp(name, ".") == 0) return 0;
    if (std::strcmp(name, "..") == 0) {
        int cursor = leave();
        changed(cursor);
        return cursor;
    }
    DirList* list = getDirList();
    DirEntry* e = list->first();
    while (e && std::strcmp(e->getName(), name) != 0) e = list->next(e);
    if (!e || !enter(e)) return -1;
    changed(0);
    return 0;
}

DriveStatus::Code Drive::changeDirectory(const std::vector<Step>& steps, bool fromRoot) {
    // The real names of the levels now entered, to come back to on failure.
    std::vector<std::string> path;
    for (size_t i = 0; i + 1 < _stack.size(); ++i) path.push_back(_stack[i]->getEnteredName());
    size_t lowest = _stack.size();
    int cursor = 0;
    auto up = [&]() {
        cursor = leave();
        if (_stack.size() < lowest) lowest = _stack.size();
    };
    if (fromRoot)
        while (_stack.size() > 1) up();
    for (const Step& step : steps) {
        if (step.up) {
            up();
            continue;
        }
        DirEntry* e = find(step.pattern.c_str());
        if (!e || !enter(e)) {
            DriveStatus::Code outcome = ready() ? DriveStatus::kFileNotFound : DriveStatus::kDriveNotReady;
            while (_stack.size() > lowest) leave();
            for (size_t i = lowest - 1; i < path.size(); ++i) chdir(path[i].c_str());
            return outcome;
        }
        cursor = 0;
    }
    changed(cursor);
    return DriveStatus::kOk;
}

DriveStatus::Code Drive::reread() {
    if (!ready()) return DriveStatus::kDriveNotReady;
    if (_stack.size() == 1) {
        changed(0);
        return DriveStatus::kOk;  // the drive list is the machine's and does not change
    }
    FileSystem* below = _stack[_stack.size() - 2].get();
    DirList* list = below->getDirList();
    const char* name = below->getEnteredName();
    DirEntry* e = list->first();
    while (e && std::strcmp(e->getName(), name) != 0) e = list->next(e);
    // The factory opens the entry at the path of the levels below it, as entering does.
    DirEntry* entered = below->setEntered(nullptr);
    std::unique_ptr<FileSystem> fresh = e ? _factory->create(this, below, e) : nullptr;
    below->setEntered(entered);
    if (!fresh) return DriveStatus::kDriveNotReady;
    _stack.back() = std::move(fresh);
    changed(0);
    return DriveStatus::kOk;
}

bool Drive::ready() {
    File* f = _stack.back()->getFile();
    if (!f || !f->isDirectory()) return true;
    struct stat st;
    return stat(f->getHostPath(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Drive::readOnlyAdvice() {
    FileSystem* current = getCurrent();
    File* file = current->getFile();
    if (_stack.size() == 1 || !file) return "";  // the drive list
    const DosHost* host = file->getHost();
    if (!host) return "; nothing inside an archive is written";  // a temporary copy of a member
    if (std::string(file->getRealPath()) != file->getHostPath()) return "; gzip'd images are never written";
    const bool hostDirectory = file->isDirectory();
    if (host->writableRoot(file->getPath()).empty() && (hostDirectory || dynamic_cast<FileSystemD64*>(current)))
        return std::string("; start the drive with --write ") + file->getPath()[0] + " to allow it";
    // A host directory of a writable drive refuses only when it lies outside the drive's root.
    if (hostDirectory || current->isWritable()) return "";
    return "; only host directories and plain D64 images (35 tracks, no error bytes) are written";
}
