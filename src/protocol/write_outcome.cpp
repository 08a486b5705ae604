#include "protocol/write_outcome.h"

#include <cstdio>

#include "fs/drive.h"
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

void util_reportWrite(Drive& drive, UserInterface& ui, const char* verb, const std::string& name,
                      DriveStatus::Code status, uint8_t count) {
    drive.status().set(status, count);
    if (status == DriveStatus::kWriteProtectOn) {
        ui.notify(std::string(verb) + " refused: " + placeOf(drive) + " is read-only" + drive.readOnlyAdvice());
    } else if (status != DriveStatus::kOk && status != DriveStatus::kFilesScratched) {
        char code[8];
        std::snprintf(code, sizeof code, "%02u", static_cast<unsigned>(status));
        ui.notify(std::string(verb) + " \"" + name + "\" failed: " + code + ", " + DriveStatus::text(status));
    }
    // The window and the C64's next listing show what changed.
    if (status == DriveStatus::kOk || (status == DriveStatus::kFilesScratched && count > 0)) drive.reread();
}
