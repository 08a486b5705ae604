#include "misc/assert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

void util_assertFailed(const char* file, int line, const char* expression) {
    std::fprintf(stderr, "assertion failed (file: %s, line: %d)\n", file, line);
    std::fprintf(stderr, "%s\n\n", expression);
    std::fflush(stderr);
    std::raise(SIGTRAP);
    std::abort();  // SIGTRAP may be ignored or caught; the program must still end here
}
