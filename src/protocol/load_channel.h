#pragma once

#include <memory>
#include <string>

#include "protocol/channel.h"
#include "protocol/fast_boot.h"

class File;
struct FileName;

// Secondary address 0: the name of the last OPEN on it, which the TALK of a LOAD serves, the
// program or the listing it names. The name outlives its CLOSE, as on a 1541.
class LoadChannel : public Channel {
public:
    explicit LoadChannel(ChannelContext& context);
    ~LoadChannel() override;

    ByteOutcome talk() override { return serve(_name.c_str()); }
    // The TALK of a LOAD of `name`.
    ByteOutcome serve(const char* name);

    // Bytes of the name of an OPEN on 0 came (`whole`: all of it; `heardNul`: it held a 00h
    // byte). One that broke off leaves the name not to be trusted.
    void takeName(const std::string& name, bool whole, bool heardNul);
    // A byte of a command was missed, which may have been the name's: no file is sent for
    // the name until the next OPEN arrives whole.
    void loseName() { _nameLost = true; }
    const char* name() const { return _name.c_str(); }
    // The file the last LOAD sent, held until the next idle turn or TALK.
    void dropFile();
    // The fast load the last LOAD"!NAME" armed.
    FastBoot& fast() { return _fast; }

private:
    // The program a LOAD of `request` is to have, opened, with the status that explains the
    // outcome; null when there is none.
    std::unique_ptr<File> programFor(const FileName& request);
    ByteOutcome sendProgram(const char* name);

    ChannelContext& _context;
    std::string _name;
    bool _nameLost = false;
    bool _nameNul = false;
    std::unique_ptr<File> _file;
    FastBoot _fast;
};
