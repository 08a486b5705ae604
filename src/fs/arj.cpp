#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fs/archive.h"
#include "fs/arj_listing.h"
#include "misc/util.h"

namespace {

// The tool is never handed the archive's own path: it adds ".arj" to a name without an
// extension (every unpacked gzip copy has none) and would read a leading '-' as a switch.
// A private directory holds a link named archive.arj to the archive, and a separate,
// empty directory for the member the tool unpacks.
class ArjWorkDir {
public:
    explicit ArjWorkDir(const char* archivePath) : _dir(util_tempdir()) {
        if (_dir.empty()) return;
        char target[PATH_MAX];
        if (!realpath(archivePath, target)) return;
        std::string linkDir = _dir + "/archive";
        std::string outDir = _dir + "/out";
        if (mkdir(linkDir.c_str(), 0700) != 0 || mkdir(outDir.c_str(), 0700) != 0) return;
        std::string link = linkDir + "/archive.arj";
        if (symlink(target, link.c_str()) != 0) return;
        _archive = link;
        _out = outDir;
    }
    ~ArjWorkDir() {
        std::error_code ignored;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ignored);
    }
    ArjWorkDir(const ArjWorkDir&) = delete;
    ArjWorkDir& operator=(const ArjWorkDir&) = delete;

    bool ok() const { return !_archive.empty(); }
    const std::string& archive() const { return _archive; }
    const std::string& out() const { return _out; }

private:
    std::string _dir;
    std::string _archive;
    std::string _out;
};

// The one plain file the tool left in dir, if it is named name.
bool onlyFileIs(const std::string& dir, const char* name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    int count = 0;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        ++count;
        struct stat st;
        found = std::strcmp(e->d_name, name) == 0 && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode);
    }
    closedir(d);
    return count == 1 && found;
}

}  // namespace

FileSystem* FileSystemARJ::check(File* file) {
    return util_logCheck("FileSystemARJ", file, hasMagic(file, 0, "\x60\xEA")) ? new FileSystemARJ(file) : nullptr;
}

FileSystemARJ::FileSystemARJ(File* file) : FileSystemArchive(file, "External Archiver (ARJ)") {
    if (!file->isFile()) return;
    std::string listing = util_tempname();
    if (listing.empty()) return;
    {
        ArjWorkDir work(file->getRealPath());
        // "-+" keeps the user's ARJ_SW switches out of the listing's format.
        if (work.ok()) util_system({"arj", "l", "-+", work.archive()}, listing.c_str(), true);
    }
    readListing(listing.c_str());
}

void FileSystemARJ::readListing(const char* listingName) {
    File* listing = new TempFile(listingName, File::kRead);
    if (!listing->isOpen()) {
        delete listing;
        unlink(listingName);
        return;
    }
    // A line longer than the buffer comes in pieces, which are joined again.
    std::vector<std::string> lines;
    std::string line;
    char buf[1024];
    while (listing->gets(buf, sizeof buf)) {
        line += buf;
        if (line.back() != '\n') continue;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    delete listing;
    addMembers(util_parseArjListing(lines), true);
}

// The member is chosen by its number in the listing, so that its name never reaches the
// tool's command line: there a leading '-' is a switch, a leading '!' names a list file
// (even after "--"), and '*' or '?' select other members too. What the tool unpacked is
// taken only when it is the one plain file of that name.
File* FileSystemARJ::openFile(const char*, DirEntry* entry) {
    if (!_file->isFile()) return nullptr;
    std::string temp = util_tempname();
    if (temp.empty()) return nullptr;
    bool written = false;
    {
        ArjWorkDir work(_file->getRealPath());
        if (work.ok()) {
            int status = util_system({"arj", "e", "-+", "-y", "-i", work.archive(), "-ht" + work.out(), "-#",
                                      std::to_string(entry->getIndex() + 1)},
                                     "/dev/null", true);
            std::string unpacked = work.out() + "/" + entry->getName();
            // The tool gives the file the member's own permissions, which may forbid reading.
            written = status == 0 && onlyFileIs(work.out(), entry->getName()) &&
                      chmod(unpacked.c_str(), 0600) == 0 && std::rename(unpacked.c_str(), temp.c_str()) == 0;
        }
    }
    return memberFile(temp, written);
}
