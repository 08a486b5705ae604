#include "protocol/file_read_channel.h"

#include "fs/file.h"
#include "protocol/open_for_reading.h"

std::unique_ptr<FileReadChannel> FileReadChannel::open(ChannelContext& context, const std::string& text,
                                                       const FileName& name) {
    std::unique_ptr<File> file = util_openForReading(*context.drive, name, false);
    return file ? std::make_unique<FileReadChannel>(context, text, std::move(file)) : nullptr;
}

FileReadChannel::FileReadChannel(ChannelContext& context, const std::string& text, std::unique_ptr<File> file)
    : ReadChannel(context, text), _file(std::move(file)) {}

FileReadChannel::~FileReadChannel() = default;

size_t FileReadChannel::size() const { return static_cast<size_t>(_file->getSize()); }

bool FileReadChannel::rewind() { return _file->seek(static_cast<long>(_position)); }

int FileReadChannel::next() { return _file->getc(); }
