// What the C64 changes in a DOS directory of a drive opened for writing. Names are looked up
// in a fresh listing of the directory, so that the C64 finds exactly what it was shown (the
// C64 form of a host name, a PC64 file by its header's name, a name told apart by "#N").

#include <cerrno>
#include <cstring>

#include "fs/dos.h"
#include "fs/host_writer.h"
#include "fs/petscii_name.h"
#include "misc/log.h"
#include "misc/util.h"
#include "platform/dos_host.h"

namespace {

class DosFileWriter : public FileWriter {
public:
    explicit DosFileWriter(std::unique_ptr<HostFileWriter> writer) : _writer(std::move(writer)) {}
    bool write(const uint8_t* data, size_t length) override { return _writer->write(data, length); }
    DriveStatus::Code close() override { return util_writeStatus(_writer->commit()); }
    std::string describe() const override { return _writer->hostPath(); }

private:
    std::unique_ptr<HostFileWriter> _writer;
};

// The host name for a new file or directory the C64 calls c64Name; "" when no host name
// would list as exactly that: an empty or too long name, a pattern, a "/" or NUL, a name
// that would be hidden, and characters the listing shows as others (shifted letters, the
// pound sign, graphics).
std::string newHostName(const std::string& c64Name) {
    if (c64Name.empty() || c64Name.size() > kC64NameLength || c64Name.find_first_of("*?") != std::string::npos)
        return "";
    std::string host = util_petsciiToHost(c64Name);
    return util_hostToPetscii(host) == c64Name ? host : "";
}

}  // namespace

bool FileSystemDOS::isWritable() const { return _host && !_host->writableRoot(_file->getPath()).empty(); }

const DirEntry* FileSystemDOS::findListed(const std::string& c64Name, std::string& hostName, bool& pc64) const {
    for (const DirEntry* e = _list.first(); e; e = _list.next(e)) {
        if (c64Name != e->getC64Name()) continue;
        hostName = _hostNames.at(e);
        pc64 = _pc64.count(e) > 0;
        return e;
    }
    return nullptr;
}

std::unique_ptr<HostDir> FileSystemDOS::openForWriting(DriveStatus::Code& status) const {
    std::string root = _host ? _host->writableRoot(_file->getPath()) : "";
    if (root.empty()) {
        status = DriveStatus::kWriteProtectOn;
        return nullptr;
    }
    std::unique_ptr<HostDir> dir = HostDir::open(root, _file->getHostPath());
    if (!dir) {
        // Gone, or reached through a link that leads out of the drive's root.
        status = errno == ENOENT ? DriveStatus::kDriveNotReady : DriveStatus::kWriteProtectOn;
        return nullptr;
    }
    dir->removeStaleTemps();
    status = DriveStatus::kOk;
    return dir;
}

std::unique_ptr<FileSystemDOS> FileSystemDOS::listedNow() const {
    return std::make_unique<FileSystemDOS>(std::make_unique<File>(_host, _file->getPath(), nullptr, File::kRead));
}

std::unique_ptr<FileWriter> FileSystemDOS::createFile(const std::string& name, char /*type*/, WriteMode mode,
                                                      DriveStatus::Code& status) {
    // A host directory keeps no file types: every file lists as a program.
    std::unique_ptr<HostDir> dir = openForWriting(status);
    if (!dir) return nullptr;
    std::string host;
    bool pc64 = false;
    const DirEntry* same = listedNow()->findListed(name, host, pc64);
    HostDir::Kind kind = same ? dir->kind(host) : HostDir::Kind::kMissing;
    HostFileWriter::Mode hostMode = HostFileWriter::Mode::kCreate;
    if (mode == WriteMode::kAppend) {
        if (!same) status = DriveStatus::kFileNotFound;
        else if (kind != HostDir::Kind::kFile || pc64) status = DriveStatus::kFileTypeMismatch;
        hostMode = HostFileWriter::Mode::kAppend;
    } else if (same) {
        // @ replaces a plain file the C64 was shown, under its own host name; a PC64 file
        // would lose its header, so it is kept.
        bool replaceable = mode == WriteMode::kReplace && kind == HostDir::Kind::kFile && !pc64;
        if (!replaceable) status = DriveStatus::kFileExists;
        hostMode = HostFileWriter::Mode::kReplace;
    } else {
        host = newHostName(name);
        if (host.empty()) status = DriveStatus::kBadName;
    }
    if (status != DriveStatus::kOk) return nullptr;
    auto writer = std::make_unique<HostFileWriter>(std::move(dir), host, hostMode);
    status = util_writeStatus(writer->error());
    if (status != DriveStatus::kOk) return nullptr;
    return std::make_unique<DosFileWriter>(std::move(writer));
}

DriveStatus::Code FileSystemDOS::scratch(const std::vector<std::string>& patterns, int& count) {
    count = 0;
    DriveStatus::Code status;
    std::unique_ptr<HostDir> dir = openForWriting(status);
    if (!dir) return status;
    std::unique_ptr<FileSystemDOS> now = listedNow();
    // A file that cannot be removed (a read-only file system, a directory this user may not
    // change) is the C64's to hear about, as with every other write that fails so.
    DriveStatus::Code failure = DriveStatus::kOk;
    for (const DirEntry* e = now->_list.first(); e; e = now->_list.next(e)) {
        bool matched = false;
        for (const std::string& p : patterns) matched = matched || util_match(p.c_str(), e->getC64Name());
        const std::string& host = now->_hostNames.at(e);
        // Regular files only: never a directory, and never a link, whatever it leads to.
        if (!matched || dir->kind(host) != HostDir::Kind::kFile) continue;
        int error = dir->removeFile(host);
        if (error == ENOENT) continue;  // gone meanwhile: nothing left to scratch
        if (error != 0) {
            logf("FileSystemDOS::scratch(): cannot remove %s%s: %s\n", dir->path().c_str(), host.c_str(),
                 std::strerror(error));
            if (failure == DriveStatus::kOk) failure = util_writeStatus(error);
            continue;
        }
        ++count;
        logf("FileSystemDOS::scratch(): removed %s%s\n", dir->path().c_str(), host.c_str());
    }
    dir->sync();
    return failure != DriveStatus::kOk ? failure : DriveStatus::kFilesScratched;
}

DriveStatus::Code FileSystemDOS::rename(const std::string& from, const std::string& to) {
    DriveStatus::Code status;
    std::unique_ptr<HostDir> dir = openForWriting(status);
    if (!dir) return status;
    std::unique_ptr<FileSystemDOS> now = listedNow();
    std::string newName = newHostName(to);
    std::string oldName, unused;
    bool pc64 = false;
    if (newName.empty()) return DriveStatus::kBadName;
    if (now->findListed(to, unused, pc64)) return DriveStatus::kFileExists;
    const DirEntry* old = now->findListed(from, oldName, pc64);
    if (!old) return DriveStatus::kFileNotFound;
    HostDir::Kind kind = dir->kind(oldName);
    // A PC64 file's name is in its header; a link is not the C64's to rename.
    if (pc64 || (kind != HostDir::Kind::kFile && kind != HostDir::Kind::kDirectory)) return DriveStatus::kFileTypeMismatch;
    status = util_writeStatus(dir->rename(oldName, newName));
    if (status == DriveStatus::kOk) {
        dir->sync();
        logf("FileSystemDOS::rename(): %s%s -> %s\n", dir->path().c_str(), oldName.c_str(), newName.c_str());
    }
    return status;
}

DriveStatus::Code FileSystemDOS::makeDir(const std::string& name) {
    DriveStatus::Code status;
    std::unique_ptr<HostDir> dir = openForWriting(status);
    if (!dir) return status;
    std::string host = newHostName(name);
    std::string unused;
    bool pc64 = false;
    if (host.empty()) return DriveStatus::kBadName;
    if (listedNow()->findListed(name, unused, pc64)) return DriveStatus::kFileExists;
    status = util_writeStatus(dir->makeDir(host));
    if (status == DriveStatus::kOk) {
        dir->sync();
        logf("FileSystemDOS::makeDir(): %s%s\n", dir->path().c_str(), host.c_str());
    }
    return status;
}

DriveStatus::Code FileSystemDOS::removeDir(const std::string& name) {
    DriveStatus::Code status;
    std::unique_ptr<HostDir> dir = openForWriting(status);
    if (!dir) return status;
    std::string host;
    bool pc64 = false;
    if (!listedNow()->findListed(name, host, pc64)) return DriveStatus::kFileNotFound;
    if (dir->kind(host) != HostDir::Kind::kDirectory) return DriveStatus::kFileTypeMismatch;
    // A directory with anything in it, hidden names included, stays: 63 tells the C64 so.
    status = util_writeStatus(dir->removeDir(host));
    if (status == DriveStatus::kOk) {
        dir->sync();
        logf("FileSystemDOS::removeDir(): %s%s\n", dir->path().c_str(), host.c_str());
    }
    return status;
}
