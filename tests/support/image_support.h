#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class DirList;
class File;
class FileSystem;

// A File opened for reading on a host path (no drive map), split into directory and name.
std::unique_ptr<File> openHostFile(const std::string& path);

// Gives the filesystem check accepts path with, or null.
template <typename Kind>
std::unique_ptr<Kind> enterHostFile(const std::string& path);

// One listed entry, as the C64 would see it.
struct Listed {
    std::string name;
    std::string type;
    int blocks;
    bool operator==(const Listed&) const = default;
};
void PrintTo(const Listed& l, std::ostream* os);
std::vector<Listed> listing(const DirList& list);
std::vector<Listed> listing(FileSystem& fs);
// The names alone, in list order.
std::vector<std::string> names(FileSystem& fs);

// Every byte of file, read one at a time as the drive sends them.
std::string readAllBytes(File& file);

// The bytes the filesystem delivers for a program named name, read as the drive sends them,
// or nothing when it gives no File. Checks that destroying the File removes its temporary file.
std::optional<std::string> openByName(FileSystem& fs, const std::string& name);
// The same for the first listed entry named name, of whatever type it is listed with; nothing
// when none is listed.
std::optional<std::string> openListed(FileSystem& fs, const std::string& name);

// Reproducible arbitrary bytes.
std::string testBytes(size_t size, unsigned seed);
