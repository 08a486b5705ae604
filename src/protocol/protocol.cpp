// The main loop and the bus commands: LISTEN, TALK, OPEN, CLOSE and DATA for device 8.

#include "protocol/protocol.h"

#include <cstring>

#include "fs/drive.h"
#include "fs/file.h"
#include "link/cable.h"
#include "misc/log.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "protocol/user_interface.h"

namespace {

// Process-wide: the name of the last OPEN on secondary address 0 outlives its command.
char g_nameBuffer[Protocol::kNameSize];

// Appends b to the NUL-terminated text in buffer, dropping what does not fit.
void appendByte(char* buffer, int size, int& length, uint8_t b) {
    if (length >= size - 1) return;
    buffer[length++] = static_cast<char>(b);
    buffer[length] = '\0';
}

}  // namespace

Protocol::Protocol(Cable* cable, UserInterface* app, Drive* drive, const ProtocolPlatform& platform,
                   const ProtocolTiming& timing)
    : _cable(cable), _app(app), _drive(drive), _platform(platform), _timing(timing) {}

Protocol::~Protocol() { destroyFile(); }

const char* Protocol::nameBuffer() { return g_nameBuffer; }

void Protocol::destroyFile() {
    delete _file;
    _file = nullptr;
}

void Protocol::releaseLines() {
    _cable->setLines(static_cast<uint8_t>(_cable->_dataMask | _cable->_clockMask), 0);
}

void Protocol::run() {
    Cable& c = *_cable;
    _platform.interrupts.disable();
    bool ready = true;
    for (;;) {
        if (ready) {
            releaseLines();
            ready = false;
            showStatus('-');
            showStatus('>');
            showStatus(' ');
        }
        bool atn = c.getLines(c._atnMask) != 0;
        if (_atnHeld && !atn) {
            _atnHeld = false;
            showStatus('A');
        }
        if (atn && !_atnHeld) {
            ready = true;
            c.setLines(c._clockMask, 0);
            c.setLines(c._dataMask, c._dataMask);
            handleATN();
            if (_platform.keyboard.escDown()) break;
            continue;
        }
        destroyFile();
        _platform.interrupts.enable();
        _platform.clock.idleWait(_timing.idleWaitUs);
        spin();
        if (_app->poll() != 1) break;
    }
    destroyFile();
    _platform.interrupts.enable();
    releaseLines();
}

void Protocol::leaveBusWhileAtnHeld() {
    // A real drive reacts to the falling edge of ATN. One held far past any command is no
    // command of ours: the idle turns go on, and the next edge is answered again.
    releaseLines();
    _atnHeld = true;
    logWrite("Protocol::handleATN(): ATN held, leaving the bus until it is released\n");
}

bool Protocol::waitAtnReleased() {
    if (_cable->waitLines(_cable->_atnMask, 0) == 0) return true;
    leaveBusWhileAtnHeld();
    return false;
}

void Protocol::handleATN() {
    Cable& c = *_cable;
    _platform.interrupts.disable();
    c._abort = 0;
    // A second with ATN asserted and no byte offered: nobody is sending commands.
    bool silent = c.waitLines(c._clockMask, 0) != 0;
    showStatus('a');
    c.delayUs(_timing.commandPauseUs);
    uint8_t first = 0;
    receiveByte(first);
    if (c._abort) {
        if (silent && c.getLines(c._atnMask)) leaveBusWhileAtnHeld();
        return;
    }
    switch (first & 0xf0) {
    case 0x20:
    case 0x40:
        showStatus((first & 0xf0) == 0x20 ? 'l' : 't');
        if ((first & 0x0f) != _drive->getDevice()) {
            showStatus('-');
            releaseLines();
            if (waitAtnReleased()) showStatus('A');
            return;
        }
        break;
    case 0x30:
    case 0x50:
        showStatus((first & 0xf0) == 0x30 ? 'L' : 'T');
        c.waitLines(c._atnMask, 0);
        showStatus('A');
        return;
    default:
        break;
    }
    c.delayUs(_timing.commandPauseUs);
    uint8_t second = 0;
    receiveByte(second);
    if (c._abort) return;
    _platform.interrupts.enable();
    int sa = second & 0x0f;
    switch (second & 0xf0) {
    case 0xf0:
        c.waitLines(c._atnMask, 0);
        showStatus('A');
        showStatus('o');
        handleLISTEN(*_drive, sa, g_nameBuffer);
        showStatus('O');
        break;
    case 0xe0:
        c.waitLines(c._atnMask, 0);
        showStatus('A');
        showStatus('c');
        handleCLOSE();
        showStatus('C');
        break;
    case 0x60:
        showStatus('d');
        if ((first & 0xf0) == 0x20) {
            c.waitLines(c._atnMask, 0);
            showStatus('A');
            handleLISTEN(*_drive, sa, nullptr);
        } else if ((first & 0xf0) == 0x40) {
            // The turnaround: the C64 becomes the listener, the drive the talker.
            releaseLines();
            c.waitLines(c._atnMask, 0);
            showStatus('A');
            c.delayUs(_timing.commandPauseUs);
            c.setLines(c._dataMask, 0);
            c.setLines(c._clockMask, c._clockMask);
            c.delayUs(_timing.commandPauseUs);
            handleTALK(*_drive, sa, g_nameBuffer);
            c.delayUs(_timing.afterTalkUs);
            releaseLines();
        }
        showStatus('D');
        break;
    default:
        break;
    }
    if (c._abort) {
        showStatus('*');
        showStatus('T');
        showStatus('*');
    }
}

void Protocol::handleLISTEN(Drive& /*drive*/, int sa, char* buffer) {
    Cable& c = *_cable;
    char command[kCommandSize];
    command[0] = '\0';
    char* target = nullptr;
    int size = 0;
    if (sa == 0 && buffer) {
        target = buffer;
        size = kNameSize;
    } else if (sa == 15) {
        target = command;
        size = kCommandSize;
    }
    int length = 0;
    for (;;) {
        if (c.getLines(c._atnMask)) {
            showStatus('*');
            showStatus('A');
            showStatus('*');
            return;
        }
        uint8_t b = 0;
        int eoi = receiveByte(b);
        if (c._abort) return;
        if (target) appendByte(target, size, length, b);
        if (eoi) break;
    }
    if (sa == 0)
        logf("Protocol::handleLISTEN(): open -> '%s'\n", target ? target : "<null>");
    else if (sa == 15)
        logf("Protocol::handleLISTEN(): command channel -> '%s'\n", command);
    else
        logf("Protocol::handleLISTEN(): secondary address %d -> '%s'\n", sa, "<null>");
}

void Protocol::handleTALK(Drive& drive, int /*sa*/, const char* name) {
    // A file still held from a TALK before this one, with no idle turn in between.
    destroyFile();
    if (std::strcmp(name, "$") == 0) {
        sendDirectory(drive.getDirList());
        return;
    }
    File* file = drive.open(name);
    if (!file || !file->isOpen()) {
        delete file;
        logWrite("Protocol::handleTALK(): file not found!\n");
        return;
    }
    _file = file;
    sendFile(file);
}

void Protocol::handleCLOSE() { logWrite("Protocol::handleCLOSE()\n"); }
