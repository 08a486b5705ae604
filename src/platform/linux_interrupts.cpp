#include "platform/linux_interrupts.h"

#include <sched.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace {
// Above ordinary real-time helpers, below the kernel's own threads (50).
constexpr int kFifoPriority = 10;

void report(FILE* console, const char* what, int error) {
    if (error == 0) std::fprintf(console, "%s: granted.\n", what);
    else std::fprintf(console, "%s: not granted (%s).\n", what, std::strerror(error));
}
}  // namespace

void LinuxInterrupts::claimProcessor(FILE* console) {
    report(console, "locking memory", mlockall(MCL_CURRENT | MCL_FUTURE) == 0 ? 0 : errno);
    sched_param param{};
    param.sched_priority = kFifoPriority;
    report(console, "real-time scheduling", sched_setscheduler(0, SCHED_FIFO, &param) == 0 ? 0 : errno);
    std::fflush(console);
}
