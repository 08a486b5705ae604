#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/read_channel.h"

class ByteLayer;
class DirList;
struct FileName;

// OPEN n,8,n,"$": the listing program of the current directory, read like a file.
class ListingChannel : public ReadChannel {
public:
    ListingChannel(ChannelContext& context, const std::string& text, const FileName& name);

    // LOAD"$": the listing program at once, the last byte with end-of-data; a failed byte
    // ends it rather than after the rest of its line.
    static ByteOutcome sendWhole(ByteLayer& bus, DirList* list, const std::string& pattern, char type);

protected:
    size_t size() const override { return _bytes.size(); }
    int next() override { return _bytes[_position]; }

private:
    std::vector<uint8_t> _bytes;
};
