// A file streamed onto the bus byte by byte, the last byte with end-of-data.

#include "protocol/file_transfer.h"

#include "fs/block_count.h"
#include "fs/file.h"
#include "misc/log.h"
#include "platform/keyboard.h"
#include "protocol/byte_layer.h"
#include "protocol/user_interface.h"

namespace {
constexpr uint32_t kBlockBytes = kBlockDataBytes;
constexpr uint32_t kBlocksPerLogLine = 8;
}  // namespace

ByteOutcome util_sendFile(ChannelContext& context, File* file, const char* name) {
    ByteLayer& bus = context.bus;
    if (!file) return ByteOutcome::none();
    logf("sending file (%s)...\n", file->getPath());
    int held = file->getc();
    if (held < 0) return ByteOutcome::none();  // an empty file: the bus stays silent
    // Wide counters, so that the block numbers keep their cadence in files past 64 KB.
    uint32_t bytes = 0;
    uint32_t blocks = 0;
    for (;;) {
        int next = file->getc();
        const bool eoi = next < 0;
        if (eoi) {
            if (blocks % kBlocksPerLogLine) logWrite("\n");
            for (char ch : {'-', 'E', 'O', 'F', '-'}) bus.showStatus(static_cast<uint8_t>(ch));
        }
        ByteOutcome sent = bus.sendByte(static_cast<uint8_t>(held), eoi);
        if (eoi || sent.stopsTransfer()) {
            // The file's length, for the report of a cut: what was sent and what is left.
            size_t total = bytes + 1;
            if (!eoi && bus.cutShort())
                for (++total; file->getc() >= 0;) ++total;
            const uint32_t delivered = bytes + (sent.delivered() ? 1 : 0);
            context.ui.transferMoved(delivered);
            bus.reportCutShort(name, delivered, total);
            return sent;
        }
        if (context.keyboard.escDown()) {
            // The program is to end: the C64 finds the drive gone, as one switched off.
            if (blocks % kBlocksPerLogLine) logWrite("\n");
            logf("LOAD of %s broken off after byte %u: the program ends\n", name, bytes + 1);
            return sent;
        }
        if (bytes % kBlockBytes == 0) {
            ++blocks;
            // Before the log line, whose output may show it at once.
            context.ui.transferMoved(bytes + 1);
            logf("[%3u]%c", blocks, blocks % kBlocksPerLogLine ? ' ' : '\n');
        }
        ++bytes;
        held = next;
    }
}
