#include "image_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "fs/d64.h"
#include "fs/d71.h"
#include "fs/d81.h"
#include "fs/dir_list.h"
#include "fs/file.h"
#include "fs/lnx.h"
#include "fs/t64.h"
#include "fs/archive.h"
#include "fs/zipc.h"

std::unique_ptr<File> openHostFile(const std::string& path) {
    size_t slash = path.rfind('/') + 1;
    return std::make_unique<File>(nullptr, path.substr(0, slash).c_str(), path.c_str() + slash, File::kRead);
}

template <typename Kind>
std::unique_ptr<Kind> enterHostFile(const std::string& path) {
    std::unique_ptr<File> file = openHostFile(path);
    return std::unique_ptr<Kind>(static_cast<Kind*>(Kind::check(file).release()));
}
template std::unique_ptr<FileSystemD64> enterHostFile<FileSystemD64>(const std::string&);
template std::unique_ptr<FileSystemD71> enterHostFile<FileSystemD71>(const std::string&);
template std::unique_ptr<FileSystemD81> enterHostFile<FileSystemD81>(const std::string&);
template std::unique_ptr<FileSystemT64> enterHostFile<FileSystemT64>(const std::string&);
template std::unique_ptr<FileSystemLNX> enterHostFile<FileSystemLNX>(const std::string&);
template std::unique_ptr<FileSystemZIPC> enterHostFile<FileSystemZIPC>(const std::string&);
template std::unique_ptr<FileSystemZIP> enterHostFile<FileSystemZIP>(const std::string&);

std::vector<Listed> listing(const DirList& list) {
    std::vector<Listed> out;
    for (DirEntry* e = list.first(); e; e = list.next(e)) out.push_back({e->getName(), e->getType(), e->getBlocks()});
    return out;
}

std::vector<Listed> listing(FileSystem& fs) { return listing(*fs.getDirList()); }

std::string readAllBytes(File& file) {
    std::string bytes;
    for (int c; (c = file.getc()) >= 0;) bytes += static_cast<char>(c);
    return bytes;
}

namespace {

std::optional<std::string> readOpened(FileSystem& fs, DirEntry* entry) {
    std::unique_ptr<File> file = entry ? fs.openFile("", entry) : nullptr;
    if (!file) return std::nullopt;
    std::string bytes = readAllBytes(*file);
    std::string path = file->getRealPath();
    file.reset();
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "temporary file left behind: " << path;
    return bytes;
}

}  // namespace

std::optional<std::string> openByName(FileSystem& fs, const std::string& name) {
    DirList scratch;  // openFile uses only the entry's name and type, listed or not
    return readOpened(fs, scratch.add(name, 0, " PRG "));
}

std::optional<std::string> openListed(FileSystem& fs, const std::string& name) {
    DirList* list = fs.getDirList();
    DirEntry* e = list->first();
    while (e && name != e->getName()) e = list->next(e);
    return readOpened(fs, e);
}

void PrintTo(const Listed& l, std::ostream* os) {
    *os << "{\"" << l.name << "\", \"" << l.type << "\", " << l.blocks << "}";
}

std::vector<std::string> names(FileSystem& fs) {
    std::vector<std::string> out;
    for (const Listed& l : listing(fs)) out.push_back(l.name);
    return out;
}

std::string testBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}
