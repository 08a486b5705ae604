#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "misc/log.h"

namespace {

// Clears every capability this process holds (none left to use or to pass on).
bool dropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    bool any = false;
    for (const auto& d : data) any = any || d.permitted || d.effective || d.inheritable;
    if (!any) return true;
    std::memset(data, 0, sizeof data);
    return syscall(SYS_capset, &header, data) == 0;
}

// The account named by --user, or by SUDO_UID (and SUDO_GID); null when neither is given.
const passwd* targetAccount(const std::string& user, gid_t& gid, std::string& error) {
    if (!user.empty()) {
        const passwd* pw = getpwnam(user.c_str());
        if (!pw) error = "no such user: " + user;
        if (pw) gid = pw->pw_gid;
        return pw;
    }
    const char* sudoUid = std::getenv("SUDO_UID");
    if (!sudoUid || !*sudoUid) return nullptr;
    char* end = nullptr;
    unsigned long uid = std::strtoul(sudoUid, &end, 10);
    if (*end != '\0' || uid == 0) return nullptr;  // root ran sudo: there is no one else to be
    const passwd* pw = getpwuid(static_cast<uid_t>(uid));
    if (!pw) {
        error = std::string("SUDO_UID names no user: ") + sudoUid;
        return nullptr;
    }
    gid = pw->pw_gid;
    if (const char* sudoGid = std::getenv("SUDO_GID"); sudoGid && *sudoGid) {
        unsigned long g = std::strtoul(sudoGid, &end, 10);
        if (*end == '\0') gid = static_cast<gid_t>(g);
    }
    return pw;
}

}  // namespace

bool util_wouldServeAsRoot(const std::string& user) {
    if (geteuid() != 0) return false;
    gid_t gid = 0;
    std::string error;
    const passwd* pw = targetAccount(user, gid, error);
    return error.empty() && (!pw || pw->pw_uid == 0);
}

bool util_dropPrivileges(const std::string& user, bool warn, FILE* console, ServingUser& serving) {
    if (geteuid() != 0) {
        // A start with file capabilities: they have done their work.
        dropCapabilities();
        const passwd* pw = getpwuid(geteuid());
        serving.name = pw ? pw->pw_name : std::to_string(geteuid());
        serving.home = pw && pw->pw_dir ? pw->pw_dir : "";
        if (!user.empty() && user != serving.name) {
            std::fprintf(console, "iecdrive: --user %s needs root; serving as %s.\n", user.c_str(),
                         serving.name.c_str());
        }
        logf("serving as user %s (uid %u)\n", serving.name.c_str(), static_cast<unsigned>(geteuid()));
        return true;
    }

    gid_t gid = 0;
    std::string error;
    const passwd* pw = targetAccount(user, gid, error);
    if (!error.empty()) {
        std::fprintf(console, "iecdrive: %s\n", error.c_str());
        return false;
    }
    if (!pw || pw->pw_uid == 0) {
        serving.name = "root";
        serving.home = pw && pw->pw_dir ? pw->pw_dir : "";
        if (warn)
            std::fprintf(console,
                     "iecdrive: serving as root: every file of this machine can be loaded from the C64. Start it "
                     "with sudo (it then serves as you) or with --user NAME.\n");
        logWrite("serving as user root (uid 0)\n");
        return true;
    }
    // Locked memory would otherwise stop growing at the user's small limit.
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_MEMLOCK, &unlimited);
    uid_t uid = pw->pw_uid;
    serving.name = pw->pw_name;
    serving.home = pw->pw_dir ? pw->pw_dir : "";
    if (initgroups(pw->pw_name, gid) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0 ||
        setuid(0) == 0) {
        std::fprintf(console, "iecdrive: cannot become user %s: %s\n", serving.name.c_str(), std::strerror(errno));
        return false;
    }
    serving.changed = true;
    // The environment follows, so that the default drive C: and every tool see this user.
    setenv("HOME", serving.home.c_str(), 1);
    setenv("USER", serving.name.c_str(), 1);
    setenv("LOGNAME", serving.name.c_str(), 1);
    logf("serving as user %s (uid %u)\n", serving.name.c_str(), static_cast<unsigned>(uid));
    return true;
}
