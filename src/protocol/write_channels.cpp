#include "protocol/write_channels.h"

#include <cstdio>

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/user_interface.h"

namespace {

// The current directory as the user knows it.
std::string placeOf(Drive& drive) {
    std::string path = drive.getPath();
    if (path.empty()) return "the drive list";
    path.pop_back();  // the trailing "/"
    return path;
}

}  // namespace

void WriteChannels::finish(const char* verb, const std::string& name, DriveStatus::Code status, uint8_t count) {
    _drive.status().set(status, count);
    if (status == DriveStatus::kWriteProtectOn) {
        _ui.notify(std::string(verb) + " refused: " + placeOf(_drive) + " is read-only" + _drive.readOnlyAdvice());
    } else if (status != DriveStatus::kOk && status != DriveStatus::kFilesScratched) {
        char code[8];
        std::snprintf(code, sizeof code, "%02u", static_cast<unsigned>(status));
        _ui.notify(std::string(verb) + " \"" + name + "\" failed: " + code + ", " + DriveStatus::text(status));
    }
    // The window and the C64's next listing show what changed.
    if (status == DriveStatus::kOk || (status == DriveStatus::kFilesScratched && count > 0)) _drive.reread();
}

void WriteChannels::open(int sa, const std::string& name, char type, WriteMode mode) {
    if (sa < 0 || sa >= kChannels) return;
    abandon(sa, "opened again");
    DriveStatus::Code status = DriveStatus::kOk;
    std::unique_ptr<FileWriter> writer = _drive.getCurrent()->createFile(name, type, mode, status);
    if (!writer) {
        logf("WriteChannels::open(): '%s' on channel %d refused, %02d\n", name.c_str(), sa, static_cast<int>(status));
        finish("SAVE", name, status);
        return;
    }
    logf("WriteChannels::open(): '%s' on channel %d -> %s\n", name.c_str(), sa, writer->describe().c_str());
    _open[sa] = Open{std::move(writer), name, mode, sa == 1, 0, false, ""};
    _drive.status().set(DriveStatus::kOk);
}

void WriteChannels::put(int sa, uint8_t byte) {
    if (!isOpen(sa) || !_open[sa].writer || _open[sa].full) return;
    if (_open[sa].writer->write(&byte, 1)) ++_open[sa].bytes;
    else _open[sa].full = true;
}

void WriteChannels::abandon(int sa, const char* why) {
    if (!isOpen(sa)) return;
    if (_open[sa].writer)
        logf("WriteChannels::abandon(): '%s' on channel %d dropped after %zu bytes (%s); nothing written to %s\n",
             _open[sa].name.c_str(), sa, _open[sa].bytes, why, _open[sa].writer->describe().c_str());
    _open[sa] = Open();
}

void WriteChannels::lose(int sa, const std::string& cause) {
    if (!isOpen(sa) || !_open[sa].lost.empty()) return;
    Open& file = _open[sa];
    logf("WriteChannels::lose(): '%s' on channel %d: %s; nothing written to %s\n", file.name.c_str(), sa,
         cause.c_str(), file.writer->describe().c_str());
    file.writer.reset();  // which leaves the old file as it was
    file.lost = cause;
    _drive.status().set(DriveStatus::kWriteError);
    std::string text = std::string(file.save ? "SAVE" : "WRITE") + " of " + file.name + " failed: " + file.lost +
                       "; nothing was written";
    if (file.mode != WriteMode::kCreate) text += ", the old file is kept";
    _ui.notify(text + (file.save ? " — save again" : " — write it again"));
}

void WriteChannels::loseAll(const std::string& cause) {
    for (int sa = 0; sa < kChannels; ++sa) lose(sa, cause);
}

void WriteChannels::close(int sa) {
    if (!isOpen(sa)) return;
    Open file = std::move(_open[sa]);
    _open[sa] = Open();
    if (!file.lost.empty()) {
        // Said again, in case the C64 read the status in between.
        logf("WriteChannels::close(): '%s' not written: %s\n", file.name.c_str(), file.lost.c_str());
        _drive.status().set(DriveStatus::kWriteError);
        return;
    }
    DriveStatus::Code status = file.writer->close();
    if (status == DriveStatus::kOk)
        logf("WriteChannels::close(): saved %s (%zu bytes)\n", file.writer->describe().c_str(), file.bytes);
    else
        logf("WriteChannels::close(): %s not written, %02d\n", file.writer->describe().c_str(), static_cast<int>(status));
    finish("SAVE", file.name, status);
}

void WriteChannels::closeAll() {
    for (int sa = 0; sa < kChannels; ++sa) close(sa);
}

void WriteChannels::scratch(const std::vector<std::string>& patterns) {
    int count = 0;
    DriveStatus::Code status = _drive.getCurrent()->scratch(patterns, count);
    finish("SCRATCH", patterns.empty() ? "" : patterns.front(), status, static_cast<uint8_t>(count > 255 ? 255 : count));
}

void WriteChannels::rename(const std::string& from, const std::string& to) {
    finish("RENAME", from, _drive.getCurrent()->rename(from, to));
}

void WriteChannels::makeDir(const std::string& name) { finish("MD", name, _drive.getCurrent()->makeDir(name)); }

void WriteChannels::removeDir(const std::string& name) { finish("RD", name, _drive.getCurrent()->removeDir(name)); }
