#pragma once

#include <memory>
#include <string>

#include "misc/file_descriptor.h"
#include "platform/port_io.h"

// The machine's own I/O ports: ioperm() and in/out instructions where the kernel allows
// them, else /dev/port. The printer-port table is what the kernel's parport driver found.
class LinuxPortIO : public PortIO {
public:
    // Null when this process may not touch the ports; then `iopermError` and `devPortError`
    // hold why (errno values).
    static std::unique_ptr<LinuxPortIO> open(int& iopermError, int& devPortError,
                                             const std::string& parportDir = "/proc/sys/dev/parport");
    ~LinuxPortIO() override;

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    uint16_t biosPortBase(int n) override;
    // Through /dev/port rather than the instructions.
    bool viaDevPort() const { return _devPort.valid(); }

private:
    LinuxPortIO(FileDescriptor devPort, const std::string& parportDir);

    FileDescriptor _devPort;  // none when ioperm() granted the ports
    uint16_t _lpt[4] = {};
};

// Fills lpt[0..3] with the bases of parport0..parport3 under `parportDir` ("base-addr" holds
// the base in decimal), 0 for ports that are not there.
void util_readParportBases(const std::string& parportDir, uint16_t lpt[4]);
