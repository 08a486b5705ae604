#include "protocol/fast_blocks.h"

std::vector<uint8_t> FastBlocks::frame(uint8_t status, const uint8_t* data, size_t count, uint8_t number) {
    std::vector<uint8_t> block(count + 5);
    block[0] = status;
    block[1] = static_cast<uint8_t>(count);
    block[2] = number;
    for (size_t i = 0; i < count; ++i) block[3 + i] = data[i];
    uint8_t sum = 0, parity = 0;
    for (size_t i = 0; i < count + 3; ++i) {
        sum = static_cast<uint8_t>(sum + block[i]);
        parity ^= block[i];
    }
    const uint8_t balance = static_cast<uint8_t>(-sum);
    block[count + 3] = balance;
    block[count + 4] = static_cast<uint8_t>(parity ^ balance);
    return block;
}

FastLink::End FastBlocks::sendSecondStage(const uint8_t* bytes, size_t count, uint16_t at) {
    uint8_t sum = static_cast<uint8_t>(at);
    for (size_t i = 0; i < count; ++i) {
        if (FastLink::End end = _link.sendByte(bytes[i]); end != FastLink::End::kOk) return end;
        sum = static_cast<uint8_t>(sum + bytes[i]);
    }
    return _link.sendByte(sum);
}

FastLink::End FastBlocks::sendBlock(uint8_t status, const uint8_t* data, size_t count, uint8_t number, bool& accepted) {
    for (uint8_t b : frame(status, data, count, number))
        if (FastLink::End end = _link.sendByte(b); end != FastLink::End::kOk) return end;
    return _link.receiveAnswer(accepted);
}

bool FastBlocks::sendFile(const std::vector<uint8_t>& file, const std::function<void(size_t)>& moved) {
    const size_t length = file.size() - 2;
    const uint8_t header[] = {file[0], file[1], static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    struct Span {
        const uint8_t* bytes;
        size_t count;
        size_t movedAfter;  // the file's bytes taken once this block is
    };
    std::vector<Span> blocks{{header, sizeof header, 2}};
    for (size_t at = 2; at < file.size(); at += kBlockBytes) {
        const size_t count = file.size() - at < kBlockBytes ? file.size() - at : kBlockBytes;
        blocks.push_back({file.data() + at, count, at + count});
    }
    for (size_t index = 0; index < blocks.size(); ++index) {
        const Span& b = blocks[index];
        const uint8_t status = index + 1 == blocks.size() ? kLast : kData;
        const uint8_t number = static_cast<uint8_t>(index);
        for (int tries = 0;; ++tries) {
            bool accepted = false;
            _end = sendBlock(status, b.bytes, b.count, number, accepted);
            if (_end != FastLink::End::kOk) return false;
            if (accepted) break;
            ++_resent;
            if (tries == kResends) {
                // The C64 is told, as far as it takes the telling.
                const uint8_t filler = 0;
                sendBlock(kLoadError, &filler, 1, number, accepted);
                return false;
            }
        }
        moved(b.movedAfter);
    }
    return true;
}
