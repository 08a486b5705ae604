// The fast load's session on the bus, from the stub's hello to the last block's answer.

#include "protocol/fast_session.h"

#include <cstdio>
#include <string>

#include "link/cable.h"
#include "misc/log.h"
#include "protocol/fast_blocks.h"
#include "protocol/fast_boot.h"
#include "protocol/fast_link.h"
#include "protocol/fast_stub_image.h"
#include "protocol/user_interface.h"

namespace {

// Transport D's first bit is pulled as the hello's CLOCK is let go: it must be a 0.
static_assert((fast_stub::kSecondStageD[0] & 1) == 0, "the second stage's first bit must be a 0");
static_assert(sizeof fast_stub::kSecondStageA == sizeof fast_stub::kSecondStageD, "the first stage loads one length");

const char* transportName(FastLink::Transport t) { return t == FastLink::Transport::kA ? "A" : "D"; }

}  // namespace

bool util_serveFastLoad(Cable& c, UserInterface& ui, FastBoot& fast) {
    FastLink link(c);
    const Nanoseconds start = c.nowNs();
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
    // The second stage carries only the byte loop and answer of the transport the hello chose.
    const uint8_t* stage2 =
        link.transport() == FastLink::Transport::kA ? fast_stub::kSecondStageA : fast_stub::kSecondStageD;
    if (end == FastLink::End::kOk) end = blocks.sendSecondStage(stage2, sizeof fast_stub::kSecondStageA, fast_stub::kStage2);
    if (end == FastLink::End::kOk) {
        ui.transferBegins(name, fast.file.size());
        whole = blocks.sendFile(fast.file, [&](size_t n) {
            moved = n;
            ui.transferMoved(n);
        });
        end = blocks.end();
        ui.transferEnds(whole);
    }
    const uint64_t ns = (c.nowNs() - start).count();
    if (whole) link.finish();
    else if (end != FastLink::End::kStockCommand) link.leave();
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
