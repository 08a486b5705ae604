#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/byte_outcome.h"

class File;
struct ChannelContext;

// The boot decision of the fast loader. LOAD"!NAME",8,1 makes the drive serve the stub in the
// stock protocol, and the stub then loads NAME fast; "!*" is the file picked on the PC, or
// where nothing is picked the file a plain "*" load would give. A file that would land on
// the stub's memory is served in the stock protocol instead, as LOAD"NAME" would be.
struct FastBoot {
    static constexpr char kPrefix = '!';

    // The name without the prefix; null when `name` asks for no fast load.
    static const char* fastName(const char* name);
    // True when a file with these bytes (load address first) may be loaded by the stub:
    // two bytes at least, and its own address range clear of the zero page and the stub's
    // memory, its end no further than FFFFh. A load to BASIC's start never reaches the stub.
    static bool servable(const std::vector<uint8_t>& file);

    // The load the stub's hello starts, armed by the last LOAD"!NAME"; it stays armed for a
    // SYS to the stub until the next load on channel 0.
    bool armed = false;
    std::string name;
    std::vector<uint8_t> file;
};

// The TALK of LOAD"!NAME": the stub, armed with NAME's bytes, or NAME itself the stock way
// (held in `file` as the load channel holds what it sends); nothing for a NAME not there.
ByteOutcome util_sendBootStub(ChannelContext& context, FastBoot& fast, const char* name, std::unique_ptr<File>& file);
