#include "fuzz_support.h"

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "misc/log.h"
#include "misc/util.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// One input file per process, removed at its end.
struct InputFile {
    std::string path = util_tempname();
    ~InputFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

}  // namespace

void fuzz_fileSystem(const uint8_t* data, size_t size, FileSystemCheck check) {
    static NullBuffer nothing;
    static std::ostream quiet(&nothing);
    static InputFile input;
    setLogStream(&quiet);

    FILE* out = std::fopen(input.path.c_str(), "wb");
    if (!out) return;
    size_t written = size ? std::fwrite(data, 1, size, out) : 0;
    std::fclose(out);
    if (written != size) return;

    size_t slash = input.path.rfind('/') + 1;
    File* file = new File(nullptr, input.path.substr(0, slash).c_str(), input.path.c_str() + slash, File::kRead);
    FileSystem* fs = check(file);
    if (!fs) {
        delete file;
        return;
    }
    DirList* list = fs->getDirList();
    for (DirEntry* e = list->first(); e; e = list->next(e)) {
        File* entry = fs->openFile("", e);
        if (!entry) continue;
        while (entry->getc() >= 0) {
        }
        delete entry;
    }
    delete fs;
}
