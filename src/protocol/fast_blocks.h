#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/fast_link.h"

// The fast loader's framing over a FastLink. A block: status (kData, kLast, or BASIC's
// number of the error that ends the load), length (1 to 256, 0 standing for 256), its
// number (the blocks before it, mod 256), the data, a byte that makes the sum of the block
// 0, and the XOR of all bytes before it. The C64 answers ACK or NAK; a NAK'd block goes again, up
// to kResends times, and then the load ends with ?LOAD ERROR. The stub writes only the
// block it waits for, and only within the file's range: an ACK misread as a NAK brings the
// block it took last again, which it reads into nowhere and ACKs.
class FastBlocks {
public:
    static constexpr uint8_t kData = 0;
    static constexpr uint8_t kLast = 1;
    static constexpr uint8_t kLoadError = 0x1d;
    static constexpr int kResends = 6;
    static constexpr size_t kBlockBytes = 256;

    explicit FastBlocks(FastLink& link) : _link(link) {}

    // The stub's second stage, loaded at `at`: its bytes and their sum (from the low byte of
    // `at`), without framing (the first stage has no room for it).
    FastLink::End sendSecondStage(const uint8_t* bytes, size_t count, uint16_t at);
    // One block with its number, and the C64's answer.
    FastLink::End sendBlock(uint8_t status, const uint8_t* data, size_t count, uint8_t number, bool& accepted);
    // The file as the stub loads it (two bytes at least): its load address and length as
    // the first block, then the data in blocks of kBlockBytes; moved() hears the bytes
    // taken so far.
    // True when the last block was ACK'd; else end() tells why not (kOk: NAK'd too often).
    bool sendFile(const std::vector<uint8_t>& file, const std::function<void(size_t)>& moved);
    FastLink::End end() const { return _end; }

    int resent() const { return _resent; }

    // The block on the bus, checks included.
    static std::vector<uint8_t> frame(uint8_t status, const uint8_t* data, size_t count, uint8_t number);

private:
    FastLink& _link;
    int _resent = 0;
    FastLink::End _end = FastLink::End::kOk;
};
