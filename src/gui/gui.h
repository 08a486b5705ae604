#pragma once

// The windowed user interface on FINAL CUT: the desktop with its menu bar and status line,
// the device window with the current directory as the C64 would list it, and the debug
// terminal with the log.
//
// The application never runs an event loop of its own: the bus loop owns the thread and
// calls poll() once per idle turn, and poll() is one non-blocking turn of FINAL CUT's loop.
// Terminal output is paced so that it stays out of the gaps where the C64 expects an
// answer (ScreenPacer).

#include <final/final.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "gui/gui_platform.h"
#include "gui/screen_pacer.h"
#include "protocol/user_interface.h"

class DebugTerminal;
class DirList;
class Drive;
class GuiApplication;
class TerminalKeyboard;
class TerminalStatusRow;

// The application's commands. FINAL CUT has no command events; these numbers name what a
// status-line key, the menu or a list view asks the application to do. Opening the menu bar
// (F10) is FINAL CUT's own.
enum GuiCommand : int {
    cmQuit = 1,
    cmClose = 4,
    cmZoom = 5,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmChangeDirectory = 200,
};

// Bytes as a screen row of width cells (see glyphs.h): indent blanks, the picture of each
// byte, then blanks up to the width.
finalcut::FString util_pictureRow(const char* text, size_t length, size_t width, size_t indent = 0);

// One line of static text, drawn like a static text of the classic text UIs: word-wrapped
// to the width, centred when it begins with character 3.
class TextLine : public finalcut::FWidget {
public:
    explicit TextLine(finalcut::FWidget* parent);
    void setText(const std::string& text);

private:
    void draw() override;

    std::string _text;
};

// The current directory as a one-column list with a vertical scroll bar beside it. The
// scroll bar's value is the focused entry, as with the classic list viewers.
class DirListView : public finalcut::FWidget {
public:
    DirListView(finalcut::FWidget* parent, finalcut::FScrollbar* bar, Drive* drive, GuiApplication* app);

    // Takes the drive's current directory, sets the range to its count and focuses item.
    void refresh(int item);
    // Name of the focused entry; null when the list is empty.
    const char* getFocusedName() const;

    // The list line of entry item: "%-5u %-16.16s %-5.5s" of blocks, name and type text, cut
    // to maxLen - 1 characters. maxLen must exceed 10 and the list must hold item.
    static void getText(const DirList* list, char* dest, int item, int maxLen);

    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    void onMouseDoubleClick(finalcut::FMouseEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;
    void onFocusIn(finalcut::FFocusEvent* ev) override;
    void onFocusOut(finalcut::FFocusEvent* ev) override;

private:
    void draw() override;
    void focusItem(int item);
    // Enters the focused entry; nothing in an empty list.
    void selectItem();
    void cb_barChanged();

    Drive* _drive;
    DirList* _list = nullptr;
    GuiApplication* _app;
    finalcut::FScrollbar* _bar;
    int _range = 0;
    int _focused = 0;
    int _top = 0;
};

// A window whose title bar is its top frame line, so that its inside keeps every row of the
// classic window of the same size. Children ignore the window's padding: their positions
// count from the window's top-left cell, 1-based.
class FramedWindow : public finalcut::FDialog {
public:
    FramedWindow(const char* title, finalcut::FWidget* parent);

protected:
    void drawBorder() override;
};

// The device window: movable, not closable, not resizable.
class DeviceWindow : public FramedWindow {
public:
    explicit DeviceWindow(finalcut::FWidget* parent) : FramedWindow("Device 8", parent) {}

protected:
    void onClose(finalcut::FCloseEvent* ev) override;
};

// The bottom screen row: "Alt-X Exit" with its key in the hot-key colour; a click on it
// ends the program as the key does.
class StatusLine : public finalcut::FWindow {
public:
    StatusLine(finalcut::FWidget* parent, GuiApplication* app);
    void onMouseDown(finalcut::FMouseEvent* ev) override;

private:
    void draw() override;

    GuiApplication* _app;
};

// A key of the status line: an accelerator that hands its command to the application.
class CommandKey : public finalcut::FWidget {
public:
    CommandKey(finalcut::FWidget* parent, GuiApplication* app, finalcut::FKey key, GuiCommand command);
    void onAccel(finalcut::FAccelEvent* ev) override;

private:
    GuiApplication* _app;
    GuiCommand _command;
};

// The desktop: FINAL CUT's main widget, holding the menu bar, the status line with its keys
// and the windows. The menu objects are members because FINAL CUT's menus hold parts of
// themselves by value; members go before the windows the widget tree deletes.
class DeskTop : public finalcut::FWidget {
public:
    DeskTop(finalcut::FWidget* parent, GuiApplication* app);

private:
    finalcut::FMenuBar _menuBar{this};
    finalcut::FMenu _fileMenu{"&File", &_menuBar};
    finalcut::FMenuItem _exitItem{"E&xit", &_fileMenu};
    StatusLine _statusLine;
    CommandKey _keys[6];
};

class GuiApplication : public UserInterface, public finalcut::FApplication {
public:
    // Takes over the terminal; builds the windows and walks into C:\EMU\C64\DATA as far as
    // it exists. Only one may exist at a time.
    explicit GuiApplication(Drive* drive, const GuiPlatform& platform = GuiPlatform());
    ~GuiApplication() override;

    // One turn: a pending change of directory, else one turn of FINAL CUT's event loop;
    // then the screen is brought up to date if the bus has been quiet long enough. Gives 1
    // while the program is to keep running, 0 once the user has ended it (Alt-X, File/Exit,
    // an interrupt or termination signal).
    int poll() override;

    // Carries out command (cmChangeDirectory takes name).
    void command(GuiCommand command, const char* name = nullptr);
    // Queues a change of directory for the next turn, as a put event would wait.
    void putChangeDirectory(const char* name);

    TerminalStatusRow& statusRow() { return *_statusRow; }
    TerminalKeyboard& keyboard() { return *_keyboard; }

    // A log line or a status character arrived while the bus may be busy: at a safe point
    // and at a bounded rate the screen shows it now.
    void busOutput();
    // The debug terminal window is being destroyed.
    void terminalClosed(DebugTerminal* terminal);

protected:
    void processExternalUserEvent() override;

private:
    void buildWindows();
    void changeDirectory(const char* name);
    // Writes pending screen changes (debug terminal, FINAL CUT's views, status row).
    void render();
    void cycleWindows(bool forward);
    static uint64_t now();

    GuiPlatform _platform;
    ScreenPacer _pacer;
    std::unique_ptr<TerminalStatusRow> _statusRow;
    std::unique_ptr<TerminalKeyboard> _keyboard;
    // The log stream over the debug terminal; it writes nowhere once the window is closed.
    std::ostream _logStream{nullptr};

    DeskTop* _desk = nullptr;
    DeviceWindow* _device = nullptr;
    DirListView* _listView = nullptr;
    TextLine* _header = nullptr;
    TextLine* _footer = nullptr;
    DebugTerminal* _terminal = nullptr;

    bool _pending = false;
    std::string _pendingName;
    bool _quit = false;
    bool _rendering = false;
    bool _closing = false;
};
