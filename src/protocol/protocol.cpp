// The drive as one object: its byte layer and the parts it hands the rest to.

#include "protocol/protocol.h"

#include "misc/log.h"
#include "protocol/file_transfer.h"
#include "protocol/listing_channel.h"
#include "protocol/user_interface.h"

Protocol::Protocol(Cable* cable, UserInterface* app, Drive* drive, const ProtocolPlatform& platform,
                   const ProtocolTiming& timing)
    : _cable(cable),
      _app(app),
      _drive(drive),
      _platform(platform),
      _timing(timing),
      _link(*cable, *app, platform, _timing, _session),
      _context{*this, drive, *app, _platform.keyboard, _deferred},
      _channels(_context),
      _loop({cable, app, drive, _platform, _timing, _session, *this, _channels, _deferred}) {
    // What the filesystems have to tell the user reaches the user interface.
    setNoticeSink([app](const std::string& text) { app->notify(text); });
}

Protocol::~Protocol() { setNoticeSink(nullptr); }

ByteOutcome Protocol::sendDirectory(DirList* list, const std::string& pattern, char type) {
    return ListingChannel::sendWhole(*this, list, pattern, type);
}

ByteOutcome Protocol::sendFile(File* file) { return util_sendFile(_context, file, _talkName); }
