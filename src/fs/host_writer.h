#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fs/host_dir.h"

// One file the C64 writes into a host directory. The bytes go to a hidden temporary file in
// the same directory; commit() syncs it and renames it over the target, so the target is
// either the old file, untouched, or the whole new one. A writer destroyed without a commit
// (an abandoned SAVE, any way out of the program) removes its temporary file; one left by a
// killed drive is hidden and removed by a later run (HostDir::removeStaleTemps).
class HostFileWriter {
public:
    enum class Mode {
        kCreate,   // the name must still be free when the file is put in place
        kReplace,  // an existing regular file is replaced; its rwx permissions are kept
        kAppend,   // starts as a copy of the existing regular file, which must be there
    };

    // Results are 0 or an errno value: EEXIST when the name is taken by something this mode
    // may not replace, ENOENT when there is nothing to append to, ENOSPC, EFBIG, EDQUOT or
    // EIO when the data does not fit or cannot be written.
    HostFileWriter(std::unique_ptr<HostDir> dir, const std::string& name, Mode mode);
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;
    ~HostFileWriter();

    // The first failure so far, or 0. After a failure the temporary file is gone and every
    // further write and the commit fail with it.
    int error() const { return _error; }
    bool write(const void* data, size_t length);
    // Puts the file in place; gives 0 or the failure, after which nothing is left behind.
    int commit();

    // The target's host path, for the log.
    std::string hostPath() const { return _dir->path() + _name; }
    // Bytes written so far, a copied file included.
    size_t size() const { return _size; }

private:
    int openTemp(int sourceFd);
    bool flush();
    void fail(int error);

    std::unique_ptr<HostDir> _dir;
    std::string _name;
    Mode _mode;
    std::string _temp;
    int _fd = -1;
    int _error = 0;
    bool _committed = false;
    size_t _size = 0;
    std::vector<unsigned char> _buffer;
};
