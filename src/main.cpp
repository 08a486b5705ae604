#include <cstdio>
#include <cstring>

#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "platform/dos_host.h"

int main(int argc, char** argv) {
    DosHost host = DosHost::withDefaults();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("iecdrive %s\n", IECDRIVE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--drive") == 0 && i + 1 < argc) host.parseMapping(argv[++i]);
    }
    FileSystemFactory factory(host);
    new Drive(&factory, 8);
    return 0;
}
