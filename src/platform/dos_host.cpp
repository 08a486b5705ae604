#include "platform/dos_host.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace {

bool isReadableDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), R_OK | X_OK) == 0;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The host name in dir that a DOS component names: the exact name if it exists, else the
// alphabetically first name equal to it ignoring case.
bool findComponent(const std::string& dir, const std::string& component, std::string& found) {
    if (exists(dir + "/" + component)) {
        found = component;
        return true;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, component.c_str()) != 0) continue;
        if (!any || found.compare(e->d_name) > 0) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

}  // namespace

DosHost DosHost::withDefaults() {
    DosHost host;
    const char* home = std::getenv("HOME");
    if (home && *home) host.map('C', home);
    host.map('Z', "/");
    return host;
}

bool DosHost::map(char letter, const std::string& hostDir) {
    int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (drive < 0 || drive >= kDrives) return false;
    std::string dir = hostDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    _roots[drive] = dir;
    return true;
}

bool DosHost::parseMapping(const std::string& text) {
    if (text.size() < 3 || text[1] != '=' || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return map(text[0], text.substr(2));
}

void DosHost::setCurrentDrive(int drive) {
    if (drive >= 0 && drive < kDrives && isReadableDirectory(_roots[drive])) _current = drive;
}

uint16_t DosHost::equipmentWord() const {
    bool a = isReadableDirectory(_roots[0]);
    bool b = isReadableDirectory(_roots[1]);
    if (!a && !b) return 0;
    int floppies = b ? 2 : 1;
    return static_cast<uint16_t>(0x0001 | ((floppies - 1) << 6));
}

bool DosHost::resolve(const std::string& dosPath, std::string& hostPath) const {
    size_t colon = dosPath.find(':');
    if (colon != 1 || !std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
        hostPath = dosPath;  // a host path, such as a temporary file
        return true;
    }
    int drive = std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A';
    if (_roots[drive].empty()) return false;
    std::string path = _roots[drive];
    size_t pos = 2;
    while (pos <= dosPath.size()) {
        size_t end = dosPath.find_first_of("\\/", pos);
        if (end == std::string::npos) end = dosPath.size();
        std::string component = dosPath.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        if (component == "." || component == "..") return false;
        std::string found;
        if (!findComponent(path, component, found)) found = component;  // names what does not exist (yet)
        path += (path.back() == '/' ? "" : "/") + found;
    }
    hostPath = path;
    return true;
}

bool DosHost::freeSpace(const std::string& dosPath, uint64_t& bytes) const {
    std::string hostPath;
    if (!resolve(dosPath, hostPath)) return false;
    struct statvfs vfs;
    if (statvfs(hostPath.c_str(), &vfs) != 0) return false;
    bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}
