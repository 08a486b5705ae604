// What the C64 sends the drive as text or bytes: the names of LOAD and OPEN, and the
// commands of channel 15, cut to the command buffer as the bus loop cuts them.
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "protocol/drive_command.h"
#include "protocol/file_name.h"
#include "protocol/protocol.h"

namespace {

// What a parsed command holds stays within what the drive can carry out.
struct Check {
    void operator()(const cmd::MemoryRead& c) const {
        if (c.count < 1 || c.count > 256) std::abort();
    }
    void operator()(const cmd::MemoryWrite& c) const {
        if (c.bytes.size() > 255) std::abort();
    }
    void operator()(const cmd::BlockRead& c) const { numbers(c.channel, c.drive, c.track, c.sector); }
    void operator()(const cmd::BlockWrite& c) const { numbers(c.channel, c.drive, c.track, c.sector); }
    void operator()(const cmd::BlockPointer& c) const { numbers(c.channel, c.position, 0, 0); }
    void operator()(const cmd::Scratch& c) const {
        for (const std::string& p : c.patterns)
            if (p.empty()) std::abort();
    }
    void operator()(const cmd::Rename& c) const {
        if (c.to.empty() || c.from.empty()) std::abort();
    }
    void operator()(const auto&) const {}

    static void numbers(int a, int b, int c, int d) {
        for (int n : {a, b, c, d})
            if (n < 0 || n > 255) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FileName name = util_parseFileName(text);
    if (name.error == DriveStatus::kOk && !name.directory && name.pattern.empty() && !name.writes()) std::abort();

    const size_t kept = std::min(size, static_cast<size_t>(Protocol::kCommandSize - 1));
    const std::vector<uint8_t> bytes(data, data + kept);
    std::visit(Check(), util_parseDriveCommand(bytes, size > kept));
    return 0;
}
