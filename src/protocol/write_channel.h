#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fs/file_writer.h"
#include "protocol/channel.h"

// A file the C64 writes on one secondary address: a SAVE on 1, or a file opened with ",W"
// or ",A". It is put in place whole at its CLOSE, or not at all; each step sets the drive's
// status as a 1541 would, logs what it changed with the host path and tells the user when
// it failed.
class WriteChannel : public Channel {
public:
    // OPEN on sa of a file to write (type 'P', 'S' or 'U'). When the file cannot be written
    // the status says why and there is no channel: the data the C64 sends anyway is
    // received and dropped.
    static std::unique_ptr<WriteChannel> open(ChannelContext& context, int sa, const std::string& name, char type,
                                              WriteMode mode);

    WriteChannel(ChannelContext& context, int sa, std::unique_ptr<FileWriter> writer, const std::string& name,
                 WriteMode mode);
    // A file not closed is abandoned: nothing of it is written.
    ~WriteChannel() override = default;

    bool listens() const override { return true; }
    void listen(uint8_t byte) override;
    // A KERNAL ends every piece of data with end-of-data before it asserts ATN again, so
    // ATN after some bytes without it, or silence, is a C64 gone in the middle of a file.
    void endOfData(ByteOutcome end, size_t count) override;
    void close() override;
    void abandon(const char* why) override;
    // Some of the data did not arrive (`cause` says how, in the user's words: "the PC missed
    // byte 105 of the C64's data"). A stock C64 does not look at its status while it sends,
    // so the drive is the only one that knows: nothing of the file is written, the status is
    // 25, WRITE ERROR until the C64 reads it, and the rest of the data and the CLOSE only
    // repeat that.
    void lose(const std::string& cause) override;
    bool holdsWrites() const override { return true; }

private:
    ChannelContext& _context;
    int _sa;
    std::unique_ptr<FileWriter> _writer;
    std::string _name;
    WriteMode _mode;
    bool _save;         // a SAVE (channel 1), else a file of PRINT#s
    size_t _bytes = 0;  // that reached the file so far; the next one is number _bytes + 1
    bool _full = false;  // the file took no more; the rest of the data is dropped
    std::string _lost;   // why its data cannot be trusted: "" while every byte arrived
};
