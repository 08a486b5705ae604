#pragma once

#include <cstdio>
#include <string>

// Who the drive serves as once it holds what only root (or file capabilities) can give: the
// port access, real-time scheduling and locked memory. Every file the C64 can load is read
// with the rights of that user.
struct ServingUser {
    std::string name;
    std::string home;  // that user's home directory; "" when unknown
    bool changed = false;  // root was given up for this user
};

// Gives up root, or the capabilities a file-capability start brought, before anything is
// read for the C64. As root: becomes user when it is given (--user NAME), else the user who
// ran sudo (SUDO_UID, SUDO_GID and that user's groups), else stays root and, with warn (a
// real C64 on the cable), says once on console what that means and how to avoid it. Memory
// stays lockable for the user. The log says which user it serves as. False, with the reason
// on console, when the user is unknown or the change fails: the drive must not run then.
bool util_dropPrivileges(const std::string& user, bool warn, FILE* console, ServingUser& serving);
// Whether util_dropPrivileges(user, ...) would leave the drive serving as root: started as
// root, with neither --user nor SUDO_UID naming someone else.
bool util_wouldServeAsRoot(const std::string& user);
