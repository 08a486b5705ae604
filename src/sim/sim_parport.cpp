#include "sim/sim_parport.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "link/parallel_port.h"
#include "sim/sim_board.h"

namespace {
constexpr uint8_t kOutputLines = 0x0f;
constexpr uint8_t kNewUserControl = 0x0c;
}  // namespace

void SimParportDevice::writeControl() { _board.out(portRegister(_base, kRegControl), _control); }

int SimParportDevice::request(unsigned long request, void* argument) {
    auto* byte = static_cast<uint8_t*>(argument);
    if (request == PPCLAIM) {
        if (!_claimed) {
            _claimed = true;
            _control = kNewUserControl;
            writeControl();
        }
        return 0;
    }
    if (!_claimed) return EINVAL;
    switch (request) {
    case PPRELEASE:
        _claimed = false;
        return 0;
    case PPRDATA:
        *byte = _board.in(portRegister(_base, kRegData));
        return 0;
    case PPWDATA:
        _board.out(portRegister(_base, kRegData), *byte);
        return 0;
    case PPRSTATUS:
        *byte = _board.in(portRegister(_base, kRegStatus));
        return 0;
    case PPRCONTROL:
        *byte = static_cast<uint8_t>(_control & kOutputLines);
        return 0;
    case PPWCONTROL:
        _control = static_cast<uint8_t>((_control & ~kOutputLines) | (*byte & kOutputLines));
        writeControl();
        return 0;
    case PPDATADIR: {
        const bool reverse = *static_cast<const int*>(argument) != 0;
        _control = static_cast<uint8_t>(reverse ? _control | kControlDirectionBit : _control & ~kControlDirectionBit);
        writeControl();
        return 0;
    }
    default:
        return ENOTTY;
    }
}
