#include "platform/ppdev_ports.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "misc/file_descriptor.h"

namespace {

constexpr uint8_t kDirectionBit = 0x20;  // the PC register's bit; ppdev sets it by PPDATADIR
constexpr uint8_t kOutputLines = 0x0f;   // what PPWCONTROL writes and PPRCONTROL gives back
constexpr uint8_t kFloating = 0xff;
// The registers ppdev offers, as offsets from the port's base.
constexpr int kData = 0, kStatus = 1, kControl = 2;

class LinuxParportDevice : public ParportDevice {
public:
    explicit LinuxParportDevice(FileDescriptor fd) : _fd(std::move(fd)) {}
    ~LinuxParportDevice() override { ioctl(_fd.get(), PPRELEASE); }

    int request(unsigned long request, void* argument) override {
        return ioctl(_fd.get(), request, argument) == 0 ? 0 : errno;
    }

private:
    FileDescriptor _fd;
};

}  // namespace

std::unique_ptr<ParportDevice> util_openParportDevice(const std::string& path, int& error) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        return nullptr;
    }
    // Waits while another program holds the port; the kernel's own drivers give it up between jobs.
    if (ioctl(fd.get(), PPCLAIM) != 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::make_unique<LinuxParportDevice>(std::move(fd));
}

PpdevPortIO::PpdevPortIO(std::vector<Port> ports, const uint16_t lpt[4]) {
    for (Port& port : ports) _ports.push_back(Claimed{port.base, std::move(port.device), false});
    for (int n = 0; n < 4; ++n) _lpt[n] = lpt[n];
}

PpdevPortIO::Claimed* PpdevPortIO::at(uint16_t port, int& offset) {
    for (Claimed& claimed : _ports) {
        if (port < claimed.base || port > claimed.base + kControl) continue;
        offset = port - claimed.base;
        return &claimed;
    }
    return nullptr;
}

uint8_t PpdevPortIO::in(uint16_t port) {
    int offset = 0;
    Claimed* claimed = at(port, offset);
    if (!claimed) return kFloating;
    uint8_t value = kFloating;
    const unsigned long requests[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
    if (claimed->device->request(requests[offset], &value) != 0) return kFloating;
    if (offset == kControl) value = static_cast<uint8_t>((value & kOutputLines) | (claimed->reverse ? kDirectionBit : 0));
    return value;
}

void PpdevPortIO::out(uint16_t port, uint8_t value) {
    int offset = 0;
    Claimed* claimed = at(port, offset);
    // ppdev cannot write the status register (nor clear an EPP timeout through it).
    if (!claimed || offset == kStatus) return;
    if (offset == kData) {
        claimed->device->request(PPWDATA, &value);
        return;
    }
    // The driver takes the direction apart from the lines (a direction bit in PPWCONTROL
    // earns a complaint in the kernel's log).
    const bool reverse = (value & kDirectionBit) != 0;
    if (reverse != claimed->reverse) {
        int direction = reverse ? 1 : 0;
        if (claimed->device->request(PPDATADIR, &direction) == 0) claimed->reverse = reverse;
    }
    uint8_t lines = static_cast<uint8_t>(value & kOutputLines);
    claimed->device->request(PPWCONTROL, &lines);
}

uint16_t PpdevPortIO::biosPortBase(int n) { return n >= 1 && n <= 4 ? _lpt[n - 1] : 0; }

bool PpdevPortIO::reaches(uint16_t base) {
    int offset = 0;
    return at(base, offset) && offset == kData;
}
