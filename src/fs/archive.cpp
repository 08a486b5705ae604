#include "fs/archive.h"

#include "misc/log.h"

// Not built yet: every archive class refuses.
#define REFUSE(Name, Title)                                                   \
    FileSystem* Name::check(File*) {                                          \
        logWrite(#Name "::check(): failed!\n");                               \
        return nullptr;                                                       \
    }                                                                         \
    Name::Name(File* file) : FileSystemArchive(file, Title) {}                \
    File* Name::openFile(const char*, DirEntry*) { return nullptr; }          \
    void Name::readListing(const char*) {}

REFUSE(FileSystemARJ, "External Archiver (ARJ)")
REFUSE(FileSystemLHA, "External Archiver (LHA)")
REFUSE(FileSystemTAR, "External Archiver (TAR)")
REFUSE(FileSystemZIP, "External Archiver (ZIP)")
