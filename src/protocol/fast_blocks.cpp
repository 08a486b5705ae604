#include "protocol/fast_blocks.h"

std::vector<uint8_t> FastBlocks::frame(uint8_t status, const uint8_t* data, size_t count, uint8_t number) {
    std::vector<uint8_t> block(count + 4);
    block[0] = status;
    block[1] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) block[2 + i] = data[i];
    uint8_t sum = number, parity = 0;
    for (size_t i = 0; i < count + 2; ++i) {
        sum = static_cast<uint8_t>(sum + block[i]);
        parity ^= block[i];
    }
    const uint8_t balance = static_cast<uint8_t>(-sum);
    block[count + 2] = balance;
    block[count + 3] = static_cast<uint8_t>(parity ^ balance);
    return block;
}

FastLink::End FastBlocks::sendSecondStage(const uint8_t* bytes, size_t count) {
    uint8_t sum = 0;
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
    struct Span {
        size_t at, count;
    };
    std::vector<Span> blocks{{0, 2}};
    for (size_t at = 2; at < file.size(); at += kBlockBytes)
        blocks.push_back({at, file.size() - at < kBlockBytes ? file.size() - at : kBlockBytes});
    size_t next = 0;  // the block the C64 waits for, as far as the drive knows
    int tries = 0;    // NAKs of it so far
    while (next < blocks.size()) {
        // After two NAKs the next block too, in case the C64 took this one.
        const size_t index = tries >= 2 && tries % 2 == 0 && next + 1 < blocks.size() ? next + 1 : next;
        const Span& b = blocks[index];
        bool accepted = false;
        _end = sendBlock(index + 1 == blocks.size() ? kLast : kData, file.data() + b.at, b.count,
                         static_cast<uint8_t>(index), accepted);
        if (_end != FastLink::End::kOk) return false;
        if (accepted) {
            next = index + 1;
            tries = 0;
            moved(next < blocks.size() ? blocks[next].at : file.size());
            continue;
        }
        ++_resent;
        if (++tries > kResends) {
            // The C64 is told, as far as it takes the telling.
            const uint8_t filler = 0;
            sendBlock(kLoadError, &filler, 1, static_cast<uint8_t>(next), accepted);
            return false;
        }
    }
    return true;
}
