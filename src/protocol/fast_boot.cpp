// The boot of the fast loader: LOAD"!NAME" is answered with the stub, armed with NAME, or
// with NAME itself the stock way when it would land on the stub.

#include "protocol/fast_boot.h"

#include <cstring>

#include "fs/dir_list.h"
#include "fs/file.h"
#include "misc/log.h"
#include "protocol/byte_layer.h"
#include "protocol/channel.h"
#include "protocol/fast_stub_image.h"
#include "protocol/file_name.h"
#include "protocol/file_transfer.h"
#include "protocol/open_for_reading.h"
#include "protocol/user_interface.h"

namespace {

// What the stub uses while it runs: its two stages, its stack page with the file's header,
// and its zero-page bytes. Below the stack page, a file would take the place the stub's
// pointers wrap into.
struct Span {
    uint32_t from, to;  // to exclusive
};
constexpr Span kStubMemory[] = {
    {0x0000, 0x0100},
    {0x0100, fast_stub::kStage2 + sizeof fast_stub::kSecondStageA},
    {fast_stub::kLoadAddress, fast_stub::kEnd},
};
// The stub keeps the end of the file's range in 16 bits.
constexpr uint32_t kTop = 0xffff;

}  // namespace

const char* FastBoot::fastName(const char* name) { return name[0] == kPrefix ? name + 1 : nullptr; }

bool FastBoot::servable(const std::vector<uint8_t>& file) {
    if (file.size() < 2) return false;
    const uint32_t from = file[0] | file[1] << 8;
    const uint32_t to = from + static_cast<uint32_t>(file.size() - 2);
    if (to > kTop) return false;
    for (const Span& s : kStubMemory)
        if (from < s.to && s.from < to) return false;
    return true;
}

ByteOutcome util_sendBootStub(ChannelContext& context, FastBoot& fast, const char* name, std::unique_ptr<File>& file) {
    const char* asked = FastBoot::fastName(name);
    fast = FastBoot();
    // "!*" is the file the user picked on the PC, where there is such a choice.
    DirEntry* picked = std::strcmp(asked, "*") == 0 ? context.ui.pickedEntry() : nullptr;
    const std::string pickedName = picked ? picked->getC64Name() : "";
    const char* wanted = picked ? pickedName.c_str() : asked;
    if (picked) logf("fast load of *: %s, picked on the PC\n", wanted);
    file = picked ? util_openEntryForLoad(*context.drive, picked)
                  : util_openForReading(*context.drive, util_parseFileName(asked), true);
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
