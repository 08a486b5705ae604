#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class DosHost;

// A file on a PC drive opened as a binary stream from a directory part and a name part.
// Opening for reading unpacks gzip data at once into a temporary file; every open and
// close is logged. A DOS path ("C:/GAMES/" + "GAME.D64", shown as C:\GAMES\GAME.D64)
// resolves through the drive map of host; a path without a drive letter (a temporary
// file) is a host path. Only regular files are opened as streams, and create mode only
// opens host paths: a File never writes to a PC drive. What the C64 writes to a drive
// opened for writing goes through HostFileWriter, which puts a file in place only whole.
class File {
public:
    static constexpr int kRead = 0;    // "rb"
    static constexpr int kCreate = 2;  // "wb+"

    File(const DosHost* host, const char* dir, const char* name, int mode);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File();

    virtual void rewind();
    virtual bool seek(long offset);
    virtual size_t read(void* buf, size_t len);
    virtual size_t write(const void* buf, size_t len);
    virtual int getc();
    virtual char* gets(char* buf, int maxlen);
    virtual const char* getDir() const { return _dir.c_str(); }
    virtual const char* getName() const { return _name; }
    virtual const char* getPath() const { return _path.c_str(); }
    virtual const char* getRealPath() const { return _gzname.empty() ? _hostPath.c_str() : _gzname.c_str(); }
    virtual int32_t getSize() const { return _fsize; }
    virtual bool isOpen() const { return _ok; }
    virtual bool isFile() const { return _isfile; }
    virtual bool isDirectory() const { return _isdir; }

    // The drive map this file was opened through; null for host paths.
    const DosHost* getHost() const { return _host; }
    // The host path behind getPath().
    const char* getHostPath() const { return _hostPath.c_str(); }

protected:
    void closeStream();

    FILE* _f = nullptr;
    const char* _mode;
    const char* _name;
    std::string _ownedName;
    std::string _dir;
    std::string _gzname;
    std::string _path;
    std::string _hostPath;
    int32_t _fsize = 0;
    bool _ok = false;
    bool _isdir = false;
    bool _isfile = false;
    bool _wasOpen = false;  // a stream was open on _path at some time
    const DosHost* _host;

private:
    void checkGzip();
};

// A file that exists for one use only: destroying it removes the file behind it, when it
// was ever opened.
class TempFile : public File {
public:
    TempFile(const char* path, int mode) : File(nullptr, path, nullptr, mode) {}
    ~TempFile() override;
    // Done filling the file: back at its start for reading, and getSize() is what was
    // written, so that whoever sends it (a read channel sends getSize() bytes) sends it all.
    void finishWriting();
};
