#pragma once

#include <cstdint>
#include <string>

class DirEntry;
class Drive;

// The user interface as the bus loop holds it: one event turn per idle turn.
class UserInterface {
public:
    explicit UserInterface(Drive* drive) : drive(drive) {}
    virtual ~UserInterface() = default;
    // 1 while the program is to keep running, anything else once the user has ended it.
    virtual int poll() = 0;
    // One line for the user about what just happened (a load cut short, a refused command):
    // it goes to the log, and a window shows it as well. Notices of the filesystems come
    // here too (the protocol is their notice sink).
    virtual void notify(const std::string& message);

    // A file on its way to the C64: it begins (the name the C64 asked for, its size in bytes),
    // moves on (the bytes the C64 has taken so far; the last call, just before the end, has
    // them all) and ends (whole, or cut short). Called between bytes, in the middle of the
    // transfer: a window only takes note and draws when it may.
    virtual void transferBegins(const std::string& /*name*/, uint64_t /*size*/) {}
    virtual void transferMoved(uint64_t /*sent*/) {}
    virtual void transferEnds(bool /*whole*/) {}

    // The entry of the drive's current directory the user has picked on the PC (the one
    // under the window's cursor), which LOAD"!*" loads; null when there is none, and then
    // "!*" loads what "*" does.
    virtual DirEntry* pickedEntry() { return nullptr; }

    Drive* drive;

    // Where a drive with a user interface starts: each name entered in turn from the drive
    // list, as far as the path exists (C:\EMU\C64\DATA).
    static constexpr const char* kStartPath[] = {"C:", "EMU", "C64", "DATA"};
};
