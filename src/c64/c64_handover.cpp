// The virtual C64 hands over to its 6502 for what a LOAD put into memory: an autostart
// after LOAD"...",8,1, or RUN of a SYS line. The KERNAL-level model goes on once the
// program returns to READY or enters BASIC's error handler.

#include <cstdlib>
#include <string>

#include "c64/basic_machine.h"
#include "c64/c64.h"

namespace {

constexpr uint16_t kIdleVector = 0x0302;
constexpr uint16_t kIdleLoop = 0xa483;  // the vector's KERNAL value
constexpr uint8_t kSysToken = 0x9e;
// How often the STOP key is looked at, in cycles: about the KERNAL's interrupt rate.
constexpr uint64_t kStopEvery = 16384;

C64Device::Outcome outcomeOfError(uint8_t number) {
    switch (number) {
    case 4: return C64Device::Outcome::kFileNotFound;
    case 5: return C64Device::Outcome::kDeviceNotPresent;
    case 0x1e: return C64Device::Outcome::kBreak;
    default: return C64Device::Outcome::kLoadError;
    }
}

// The address of a first line "SYS nnnn" (the link and line number before it), or 0.
uint16_t sysAddress(const std::vector<uint8_t>& program) {
    if (program.size() < 6 || program[4] != kSysToken) return 0;
    std::string digits;
    for (size_t i = 5; i < program.size() && program[i] != 0; ++i)
        if (program[i] != ' ') digits += static_cast<char>(program[i]);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const unsigned long address = std::strtoul(digits.c_str(), nullptr, 10);
    return address <= 0xffff ? static_cast<uint16_t>(address) : 0;
}

}  // namespace

void C64Device::NextCycle::await_suspend(std::coroutine_handle<> h) noexcept {
    c64->_resume = h;
    c64->wakeAt(c64->_cycle + Cycles(1));
}

SimTask<void> C64Device::afterLoad(int sa, size_t from) {
    std::vector<uint8_t> bytes(_report.bytes.begin() + static_cast<long>(from), _report.bytes.end());
    if (bytes.size() < 2) co_return;
    const uint16_t at = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    bytes.erase(bytes.begin(), bytes.begin() + 2);
    if (sa == 0) {
        _basicProgram = bytes;
        co_return;
    }
    const uint32_t end = at + static_cast<uint32_t>(bytes.size());
    if (at > kIdleVector || end < kIdleVector + 2u) co_return;
    const uint16_t entry = static_cast<uint16_t>(bytes[kIdleVector - at] | bytes[kIdleVector + 1 - at] << 8);
    if (entry == kIdleLoop) co_return;
    _report.bytes.resize(from);
    co_await runLoaded(entry, at, std::move(bytes));
}

SimTask<void> C64Device::runProgram() {
    const uint16_t entry = sysAddress(_basicProgram);
    if (!entry) co_return;  // nothing the model runs: BASIC's own program
    co_await runLoaded(entry, BasicMachine::kBasicStart, _basicProgram);
}

SimTask<void> C64Device::runLoaded(uint16_t entry, uint16_t at, std::vector<uint8_t> bytes) {
    BasicMachine m(_timing, _ramFill);
    m.load(at, bytes);
    m.start(entry);
    _report.started = now();
    const Cycles limit = _cycle + _timing.cyclesFor(_runLimit);
    for (uint64_t n = 0; m.end() == BasicMachine::End::kRunning; ++n) {
        if (n % kStopEvery == 0 && _stopKey && _stopKey()) m.pressStop();
        m.step(_bus.linesExcept(_slot));
        if (m.pulled() != _out) {
            _out = m.pulled();
            _bus.setOutputs(_slot, _out, now());
        }
        co_await nextCycle();
        if (_cycle > limit) co_await hang("the loaded program did not return to BASIC");
    }
    if (m.end() == BasicMachine::End::kJammed) co_await hang("the 6502 met an opcode it does not know");
    // BASIC's lines as the KERNAL's routines leave them between commands.
    _out = Lines();
    _bus.setOutputs(_slot, _out, now());
    _st = m.st();
    if (m.end() == BasicMachine::End::kError) {
        _report.outcome = outcomeOfError(m.errorNumber());
        co_return;
    }
    const uint16_t start = m.loadStart(), stop = m.loadEnd();
    _report.bytes.push_back(static_cast<uint8_t>(start));
    _report.bytes.push_back(static_cast<uint8_t>(start >> 8));
    for (uint32_t a = start; a < stop; ++a) _report.bytes.push_back(m.ram()[a]);
    _report.past.clear();
    for (uint32_t a = stop; a < stop + Report::kPastEnd && a <= 0xffff; ++a) _report.past.push_back(m.ram()[a]);
}
