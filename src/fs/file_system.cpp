#include "fs/file_system.h"

#include "misc/log.h"

FileSystem::FileSystem(File* file, const char* title, const DosHost* host)
    : _title(title), _file(file), _list(new DirList), _host(host ? host : (file ? file->getHost() : nullptr)) {}

FileSystem::~FileSystem() {
    delete _list;
    delete _file;
}

DirEntry* FileSystem::setEntered(DirEntry* entry) {
    DirEntry* old = _entered;
    _entered = entry;
    return old;
}

File* FileSystem::openFile(const char* dirPath, DirEntry* entry) {
    return new File(_host, dirPath, entry->getName(), File::kRead);
}

bool util_logCheck(const char* className, File* file, bool ok) {
    if (ok) logf("%s::check(): ok... %s\n", className, file->getPath());
    else logf("%s::check(): failed!\n", className);
    return ok;
}
