#include "protocol/listing_channel.h"

#include "fs/drive.h"
#include "misc/log.h"
#include "protocol/byte_layer.h"
#include "protocol/file_name.h"
#include "protocol/listing_program.h"

ListingChannel::ListingChannel(ChannelContext& context, const std::string& text, const FileName& name)
    : ReadChannel(context, text), _bytes(util_listingProgram(context.drive->getDirList(), name.pattern, name.type)) {}

ByteOutcome ListingChannel::sendWhole(ByteLayer& bus, DirList* list, const std::string& pattern, char type) {
    logWrite("sending directory...\n");
    std::vector<uint8_t> program = util_listingProgram(list, pattern, type);
    return bus.sendBytes(program.data(), program.size());
}
