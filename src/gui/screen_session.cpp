#include "gui/screen_session.h"

#include <cstdio>

#include "gui/gui.h"
#include "gui/terminal_io.h"
#include "link/parallel_cable.h"
#include "sim/virtual_clock.h"

GuiPlatform ScreenSession::platform(ParallelCable& cable, VirtualClock* pacedClock,
                                    std::function<void()> idleWork) {
    GuiPlatform platform;
    ParallelCable* c = &cable;
    // The drive talks and holds CLOCK between two bytes: the C64 waits for it without a
    // time-out, and the drive goes on with the byte handshake afterwards. (Holding DATA as a
    // listener is no such point: after a command's last byte the drive lets both lines go,
    // which a C64 already in its next ATN takes for "ready for data".)
    platform.busWaits = [c] { return c->betweenTalkerBytes(); };
    if (pacedClock) platform.busNs = [pacedClock] { return pacedClock->now().count(); };
    platform.idleWork = [work = std::move(idleWork), pacedClock] {
        work();
        if (pacedClock) pacedClock->skipRealTime();
    };
    return platform;
}

ScreenSession::ScreenSession(Drive* drive, ParallelCable& cable, VirtualClock* pacedClock,
                             std::function<void()> idleWork)
    : _pacedClock(pacedClock),
      _application(std::make_unique<GuiApplication>(drive, platform(cable, pacedClock, std::move(idleWork)))) {}

ScreenSession::~ScreenSession() {
    const int rows = static_cast<int>(_application->getDesktopHeight());
    _application.reset();
    // Leaving the window restores the cursor to where it was saved last, and the status
    // row's writes save it too, somewhere in the window. The last row of the restored screen
    // is always free (the start-up lines end with a line feed), so the shell's prompt starts
    // there, on a line of its own.
    std::printf("\033[%d;1H", rows);
    std::fflush(stdout);
}

StatusRow& ScreenSession::statusRow() { return _application->statusRow(); }

void ScreenSession::setAboutLines(const std::vector<std::string>& lines) { _application->setAboutLines(lines); }

void ScreenSession::run(const std::function<void(UserInterface&, Keyboard&)>& driveLoop) {
    if (_pacedClock) _pacedClock->setPaced(true);
    driveLoop(*_application, _application->keyboard());
    if (_pacedClock) _pacedClock->setPaced(false);
}
