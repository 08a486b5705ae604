#pragma once

#include <memory>

class DirEntry;
class Drive;
class File;
struct FileName;

// The file a name asks for, opened for reading as a 1541 takes the name, with the status
// that explains the outcome set; null when there is none to read. A LOAD (load) without a
// type takes programs only; a read channel takes a file of any type the name allows.
std::unique_ptr<File> util_openForReading(Drive& drive, const FileName& name, bool load);
// The entry itself (one of the drive's current directory), opened as a LOAD without a type
// takes it: a data file is a type mismatch.
std::unique_ptr<File> util_openEntryForLoad(Drive& drive, DirEntry* entry);
