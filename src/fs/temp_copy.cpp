#include "fs/temp_copy.h"

#include <unistd.h>

#include "misc/util.h"

TempFile* util_newTempFile() {
    std::string name = util_tempname();
    if (name.empty()) return nullptr;
    TempFile* file = new TempFile(name.c_str(), File::kCreate);
    if (file->isOpen()) return file;
    delete file;
    // The name service already created the file; a TempFile that never opened leaves it.
    unlink(name.c_str());
    return nullptr;
}
