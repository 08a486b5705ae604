#pragma once

#include <memory>

#include "protocol/read_channel.h"

class File;
struct FileName;

// A file of the drive opened for reading on one of the channels 2 to 14.
class FileReadChannel : public ReadChannel {
public:
    // The file `name` asks for, with the status that explains the outcome; null when there
    // is none to read.
    static std::unique_ptr<FileReadChannel> open(ChannelContext& context, const std::string& text, const FileName& name);

    FileReadChannel(ChannelContext& context, const std::string& text, std::unique_ptr<File> file);
    ~FileReadChannel() override;

protected:
    size_t size() const override;
    bool rewind() override;
    int next() override;

private:
    std::unique_ptr<File> _file;
};
