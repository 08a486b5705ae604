// The fast loader's part of the bus loop: the stub served for "!NAME", and the load it asks
// for when its hello comes.

#include "protocol/fast_boot.h"

#include <cstdio>

#include "fs/file.h"
#include "link/cable.h"
#include "misc/log.h"
#include "protocol/byte_layer.h"
#include "protocol/channel.h"
#include "protocol/fast_blocks.h"
#include "protocol/fast_link.h"
#include "protocol/fast_stub_image.h"
#include "protocol/file_name.h"
#include "protocol/file_transfer.h"
#include "protocol/open_for_reading.h"
#include "protocol/user_interface.h"

namespace {

// What the stub uses while it runs: its two stages, and its zero-page bytes.
struct Span {
    uint32_t from, to;  // to exclusive
};
constexpr Span kStubMemory[] = {
    {0x00a3, 0x00b1},
    {0x00c1, 0x00c5},
    {fast_stub::kStage2, fast_stub::kStage2 + sizeof fast_stub::kSecondStage},
    {fast_stub::kLoadAddress, fast_stub::kEnd},
};

const char* transportName(FastLink::Transport t) { return t == FastLink::Transport::kA ? "A" : "D"; }

}  // namespace

const char* FastBoot::fastName(const char* name) { return name[0] == kPrefix ? name + 1 : nullptr; }

bool FastBoot::servable(const std::vector<uint8_t>& file) {
    if (file.size() < 2) return false;
    const uint32_t from = file[0] | file[1] << 8;
    const uint32_t to = from + static_cast<uint32_t>(file.size() - 2);
    for (const Span& s : kStubMemory)
        if (from < s.to && s.from < to) return false;
    return true;
}

ByteOutcome util_sendBootStub(ChannelContext& context, FastBoot& fast, const char* name, std::unique_ptr<File>& file) {
    const char* wanted = FastBoot::fastName(name);
    fast = FastBoot();
    file = util_openForReading(*context.drive, util_parseFileName(wanted), true);
    if (!file) {
        logf("fast load of %s: not found\n", wanted);
        context.ui.notify(std::string("?FILE NOT FOUND: ") + wanted);
        return ByteOutcome::none();
    }
    std::vector<uint8_t> bytes;
    for (int b; (b = file->getc()) >= 0;) bytes.push_back(static_cast<uint8_t>(b));
    if (!FastBoot::servable(bytes)) {
        logf("fast load of %s: not for the loader (it would overlap it), sent as a plain load\n", wanted);
        if (!file->seek(0)) return ByteOutcome::none();
        context.ui.transferBegins(wanted, bytes.size());
        ByteOutcome end = util_sendFile(context, file.get(), wanted);
        context.ui.transferEnds(end.last());
        return end;
    }
    file.reset();
    fast.armed = true;
    fast.name = wanted;
    fast.file = std::move(bytes);
    std::vector<uint8_t> stub{static_cast<uint8_t>(fast_stub::kLoadAddress), static_cast<uint8_t>(fast_stub::kLoadAddress >> 8)};
    stub.insert(stub.end(), std::begin(fast_stub::kImage), std::end(fast_stub::kImage));
    logf("fast load of %s: sending the loader\n", wanted);
    return context.bus.sendBytes(stub.data(), stub.size());
}

bool util_serveFastLoad(Cable& c, UserInterface& ui, FastBoot& fast) {
    FastLink link(c);
    const uint64_t start = c.nowNs();
    FastLink::End end = link.hello();
    if (end == FastLink::End::kStockCommand) return false;
    const std::string& name = fast.name;
    const char* transport = transportName(link.transport());
    if (end == FastLink::End::kOk) {
        const std::string chosen = "fast load of " + name + ": protocol " + transport +
                                   (link.transport() == FastLink::Transport::kA ? " (the drive alone on the bus)"
                                                                                 : " (another device on the bus)");
        logf("%s\n", chosen.c_str());
        ui.notify(chosen);
    }
    FastBlocks blocks(link);
    bool whole = false;
    size_t moved = 0;
    if (end == FastLink::End::kOk) end = blocks.sendSecondStage(fast_stub::kSecondStage, sizeof fast_stub::kSecondStage);
    if (end == FastLink::End::kOk) {
        ui.transferBegins(name, fast.file.size());
        whole = blocks.sendFile(fast.file, [&](size_t n) {
            moved = n;
            ui.transferMoved(n);
        });
        end = blocks.end();
        ui.transferEnds(whole);
    }
    if (whole) link.finish();
    else if (end != FastLink::End::kStockCommand) link.leave();
    const uint64_t ns = c.nowNs() - start;
    if (whole) {
        const uint64_t rate = ns ? fast.file.size() * 1'000'000'000ull / ns : 0;
        logf("fast load of %s: %zu bytes at %llu B/s, protocol %s, %d blocks resent\n", name.c_str(), fast.file.size(),
             static_cast<unsigned long long>(rate), transport, blocks.resent());
        return true;
    }
    const char* why = end == FastLink::End::kStockCommand ? "the C64 sent a command"
                      : end == FastLink::End::kSilent     ? "the C64 stopped asking for a second"
                                                          : "every resend of a block failed its check";
    char text[160];
    std::snprintf(text, sizeof text, "fast load of %s broken off after %zu bytes, protocol %s: %s", name.c_str(), moved,
                  transport, why);
    logf("%s\n", text);
    ui.notify(text);
    return end != FastLink::End::kStockCommand;
}
