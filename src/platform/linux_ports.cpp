#include "platform/linux_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define IECDRIVE_HAVE_IOPERM 1
#endif

namespace {
constexpr unsigned long kPortSpace = 0x10000;  // base + 402h needs more than the first 400h
}

void util_readParportBases(const std::string& parportDir, uint16_t lpt[4]) {
    for (int n = 0; n < 4; ++n) {
        lpt[n] = 0;
        std::ifstream in(parportDir + "/parport" + std::to_string(n) + "/base-addr");
        unsigned long base = 0;
        if (in >> base && base < kPortSpace) lpt[n] = static_cast<uint16_t>(base);
    }
}

std::unique_ptr<LinuxPortIO> LinuxPortIO::open(int& iopermError, int& devPortError, const std::string& parportDir) {
    iopermError = ENOSYS;
#ifdef IECDRIVE_HAVE_IOPERM
    if (ioperm(0, kPortSpace, 1) == 0) return std::unique_ptr<LinuxPortIO>(new LinuxPortIO(FileDescriptor(), parportDir));
    iopermError = errno;
#endif
    FileDescriptor devPort(::open("/dev/port", O_RDWR | O_CLOEXEC));
    if (devPort.valid()) return std::unique_ptr<LinuxPortIO>(new LinuxPortIO(std::move(devPort), parportDir));
    devPortError = errno;
    return nullptr;
}

LinuxPortIO::LinuxPortIO(FileDescriptor devPort, const std::string& parportDir) : _devPort(std::move(devPort)) {
    util_readParportBases(parportDir, _lpt);
}

LinuxPortIO::~LinuxPortIO() {
#ifdef IECDRIVE_HAVE_IOPERM
    if (!_devPort.valid()) ioperm(0, kPortSpace, 0);
#endif
}

uint8_t LinuxPortIO::in(uint16_t port) {
    if (!_devPort.valid()) {
#ifdef IECDRIVE_HAVE_IOPERM
        return inb(port);
#endif
    }
    uint8_t value = 0xff;
    if (pread(_devPort.get(), &value, 1, port) != 1) return 0xff;  // reads like a floating bus
    return value;
}

void LinuxPortIO::out(uint16_t port, uint8_t value) {
    if (!_devPort.valid()) {
#ifdef IECDRIVE_HAVE_IOPERM
        outb(value, port);
        return;
#endif
    }
    (void)!pwrite(_devPort.get(), &value, 1, port);  // like a write to a port nobody decodes
}

uint16_t LinuxPortIO::biosPortBase(int n) { return n >= 1 && n <= 4 ? _lpt[n - 1] : 0; }
