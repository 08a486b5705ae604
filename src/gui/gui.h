#pragma once

// The windowed user interface on FINAL CUT: the status row, the menu bar, the device window
// with the current directory as the C64 would list it, the debug terminal with the log, the
// activity line and the key line (see DeskTop).
//
// The application never runs an event loop of its own: the bus loop owns the thread and
// calls poll() once per idle turn, and poll() is one non-blocking turn of FINAL CUT's loop.
// Terminal output is paced so that it stays out of the gaps where the C64 expects an
// answer (ScreenPacer).

#include <final/final.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui/activity_line.h"
#include "gui/gui_command.h"
#include "gui/gui_platform.h"
#include "gui/screen_pacer.h"
#include "protocol/user_interface.h"

class DeskTop;
class DirEntry;
class Drive;
class TerminalKeyboard;
class TerminalStatusRow;

class GuiApplication : public UserInterface, public finalcut::FApplication {
public:
    // Takes over the terminal; builds the windows and walks into C:\EMU\C64\DATA as far as
    // it exists. Only one may exist at a time.
    explicit GuiApplication(Drive* drive, const GuiPlatform& platform = GuiPlatform());
    ~GuiApplication() override;

    // One turn: a pending change of directory, else one turn of FINAL CUT's event loop;
    // then the screen is brought up to date if the bus has been quiet long enough. Gives 1
    // while the program is to keep running, 0 once the user has ended it (Alt-X, Ctrl-C,
    // File/Exit, Esc twice within a second, an interrupt or termination signal).
    int poll() override;

    // The activity line shows these (see UserInterface).
    void notify(const std::string& message) override;
    void transferBegins(const std::string& name, uint64_t size) override;
    void transferMoved(uint64_t sent) override;
    void transferEnds(bool whole) override;
    // The entry under the device window's cursor, while the window shows the drive's
    // current directory.
    DirEntry* pickedEntry() override;

    // Carries out command (cmChangeDirectory takes name).
    void command(GuiCommand command, const char* name = nullptr);
    // Queues a change of directory for the next turn, as a put event would wait.
    void putChangeDirectory(const char* name);
    // What the About box lists beside the version and the device: the control socket, the
    // drive map.
    void setAboutLines(const std::vector<std::string>& lines) { _aboutLines = lines; }

    TerminalStatusRow& statusRow() { return *_statusRow; }
    TerminalKeyboard& keyboard() { return *_keyboard; }
    DeskTop& desk() { return *_desk; }

    // A log line or a status character arrived while the bus may be busy: at a safe point
    // and at a bounded rate the screen shows it now.
    void busOutput();
    // The debug terminal was closed (hidden); the device window takes the keys.
    void terminalHidden();
    // Gives the keys back to the directory list.
    void focusDevice();

    // The keys' help, as F1 shows it.
    static std::vector<std::string> keysText();

protected:
    void processExternalUserEvent() override;

private:
    void buildWindows();
    void changeDirectory(const char* name);
    void reread();
    // Shows the drive's current directory with the cursor on item.
    void showDirectory(int item);
    // Shows the directory the C64 changed to, if it did since the last one shown.
    void followDrive();
    ActivityLine::Moment moment() const;
    void toggleTerminal();
    void showAbout();
    void escapePressed();
    void switchCharacterSet();
    // Writes pending screen changes (debug terminal, FINAL CUT's views, status row).
    void render();
    void cycleWindows(bool forward);
    static uint64_t now();

    GuiPlatform _platform;
    ScreenPacer _pacer;
    std::unique_ptr<TerminalStatusRow> _statusRow;
    std::unique_ptr<TerminalKeyboard> _keyboard;
    // The log stream over the debug terminal.
    std::ostream _logStream{nullptr};
    std::vector<std::string> _aboutLines;

    DeskTop* _desk = nullptr;

    bool _pending = false;
    std::string _pendingName;
    bool _quit = false;
    bool _rendering = false;
    uint64_t _lastEscape = 0;
    uint32_t _generation = 0;  // of the directory shown
};
