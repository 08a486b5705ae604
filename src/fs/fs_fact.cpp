#include "fs/fs_fact.h"

#include "fs/archive.h"
#include "fs/d64.h"
#include "fs/d71.h"
#include "fs/d81.h"
#include "fs/dos.h"
#include "fs/drive.h"
#include "fs/lnx.h"
#include "fs/t64.h"
#include "fs/zipc.h"
#include "misc/assert.h"
#include "misc/log.h"

FileSystemFactory::FileSystemFactory(DosHost& host, FILE* console) : _host(host), _console(console) {
    add(FileSystemDOS::check);
    add(FileSystemT64::check);
    add(FileSystemLNX::check);
    add(FileSystemARJ::check);
    add(FileSystemLHA::check);
    add(FileSystemTAR::check);
    add(FileSystemZIP::check);
    add(FileSystemZIPC::check);
    add(FileSystemD64::check);
    add(FileSystemD71::check);
    add(FileSystemD81::check);
}

void FileSystemFactory::add(FileSystemCheck check) { _checks.push(check); }

std::unique_ptr<FileSystem> FileSystemFactory::create(Drive* dev, FileSystem* fs, DirEntry* e) {
    if (!dev && !fs && !e) return std::make_unique<FileSystemDEV>(_host, _console);
    IEC_ASSERT("fs/fs_fact", dev != NULL);
    IEC_ASSERT("fs/fs_fact", fs != NULL);
    IEC_ASSERT("fs/fs_fact", e != NULL);

    if (std::unique_ptr<FileSystem> inner = fs->openDirectory(e)) return inner;
    std::string path = dev->getPath();
    std::unique_ptr<File> file = fs->openFile(path.c_str(), e);
    if (!file) return nullptr;
    for (int32_t i = 0; i < _checks.size(); ++i) {
        file->rewind();
        if (std::unique_ptr<FileSystem> found = _checks[i](file)) return found;
    }
    // Once, for the user; which kinds turned it down is for the --log file.
    logNotice(std::string(e->getName()) +
              (file->isOpen() ? " is not a disk image or archive this drive reads" : " cannot be read"));
    return nullptr;
}
