#include "fs/file_system.h"

#include "misc/log.h"

FileSystem::FileSystem(std::unique_ptr<File> file, const char* title, const DosHost* host)
    : _title(title), _file(std::move(file)), _host(host ? host : (_file ? _file->getHost() : nullptr)) {}

FileSystem::~FileSystem() = default;

DirEntry* FileSystem::setEntered(DirEntry* entry) {
    DirEntry* old = _entered;
    _entered = entry;
    return old;
}

std::unique_ptr<File> FileSystem::openFile(const char* dirPath, DirEntry* entry) {
    return std::make_unique<File>(_host, dirPath, entry->getName(), File::kRead);
}

std::unique_ptr<FileWriter> FileSystem::createFile(const std::string&, char, WriteMode, DriveStatus::Code& status) {
    status = DriveStatus::kWriteProtectOn;
    return nullptr;
}

DriveStatus::Code FileSystem::scratch(const std::vector<std::string>&, int& count) {
    count = 0;
    return DriveStatus::kWriteProtectOn;
}

DriveStatus::Code FileSystem::rename(const std::string&, const std::string&) { return DriveStatus::kWriteProtectOn; }

DriveStatus::Code FileSystem::makeDir(const std::string&) { return DriveStatus::kWriteProtectOn; }

DriveStatus::Code FileSystem::removeDir(const std::string&) { return DriveStatus::kWriteProtectOn; }

bool util_logCheck(const char* className, File* file, bool ok) {
    if (ok) logDebugf("%s::check(): ok... %s\n", className, file->getPath());
    else logDebugf("%s::check(): failed!\n", className);
    return ok;
}
