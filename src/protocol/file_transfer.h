#pragma once

#include "protocol/channel.h"

class File;

// A file streamed onto the bus byte by byte, the last byte with end-of-data; `name` is the
// one the user is told of a cut. The outcome of the byte that ended it, kNone for no file
// or an empty one.
ByteOutcome util_sendFile(ChannelContext& context, File* file, const char* name);
