// The application.
//
// How the classic text-UI mechanisms map onto FINAL CUT here:
// - Application, desktop, menu bar, status line: FApplication holds one main widget, the
//   desktop; the menu bar (FMenuBar), the windows and the key line are its members.
// - Keys and their commands: each key is an accelerator of the desktop whose widget
//   (CommandKey) hands its command number to GuiApplication::command(). F10 and Alt-F
//   are FINAL CUT's own menu-bar keys.
// - The single pending-event slot and cmChangeDirectory: putChangeDirectory() keeps one
//   name, which the next poll() handles before FINAL CUT gets its turn.
// - endModal(cmQuit) and valid(): a quit flag; poll() gives 0 at the end of the turn that
//   set it.
// - The modal loop: poll() is one turn of FINAL CUT's loop (enterLoop(), ended by
//   processExternalUserEvent()). FINAL CUT's menus are not modal, and the boxes (InfoBox)
//   are windows, not modal dialogs, so the bus is watched while either is open.
// - Windows, frames and the close box: FDialog; see FramedWindow for the frame.
// - List viewer and scroller: widgets of our own over FScrollbar (DirListView,
//   TerminalView), drawing only their visible rows.

#include "gui/gui.h"

#include <chrono>
#include <cstdio>

#include "fs/drive.h"
#include "gui/desk_top.h"
#include "gui/terminal_io.h"
#include "misc/log.h"

namespace {

// Output is written in big blocks: a redraw is then a few writes instead of hundreds.
char g_stdoutBuffer[65536];

int g_argc = 1;
char g_programName[] = "iecdrive";
char* g_argv[] = {g_programName, nullptr};

// Two Esc presses this close together end the program; a single one never does.
constexpr uint64_t kEscapeTwiceNs = 1'000'000'000;

// Prepares the terminal side of FINAL CUT before the application is built; gives argc.
const int& prepareFinalCut() {
    std::fflush(stdout);
    std::setvbuf(stdout, g_stdoutBuffer, _IOFBF, sizeof g_stdoutBuffer);
    // FINAL CUT's keyboard read otherwise blocks for 100 ms in every turn; its non-blocking
    // mode waits 5 ms instead.
    finalcut::FKeyboard::setReadBlockingTime(0);
    finalcut::FKeyboard::setNonBlockingInputSupport(false);
    return g_argc;
}

}  // namespace

GuiApplication::GuiApplication(Drive* drive, const GuiPlatform& platform)
    : UserInterface(drive),
      finalcut::FApplication(prepareFinalCut(), g_argv),
      _platform(platform),
      _pacer(platform.pacing) {
    // FINAL CUT sends std::clog to its logger, which would write on the screen.
    setLogFile("/dev/null");
    initTerminal();
    const bool utf8 = getFOutput()->getEncoding() == finalcut::Encoding::UTF8;
    _statusRow = std::make_unique<TerminalStatusRow>(stdout, utf8, [this] { busOutput(); });
    // After the terminal is set up: FINAL CUT's own handlers would end the program at once.
    _keyboard = std::make_unique<TerminalKeyboard>([this] { return _quit; });
    buildWindows();
}

GuiApplication::~GuiApplication() {
    // What the teardown logs after the window goes would land on the restored screen: it
    // goes only to the log file, if there is one.
    if (logStream() == &_logStream) setLogStream(nullLogStream());
    delete _desk;  // the windows and their views, before this object's own parts go
    _desk = nullptr;
    _keyboard.reset();
}

uint64_t GuiApplication::now() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void GuiApplication::buildWindows() {
    _desk = new DeskTop(this, this, drive, *_statusRow);
    setMainWidget(_desk);
    // From here on the log shows in the debug terminal.
    _logStream.rdbuf(&_desk->terminal());
    _logStream.clear();
    setLogStream(&_logStream);

    showDirectory(0);
    for (const char* name : {"C:", "EMU", "C64", "DATA"}) command(cmChangeDirectory, name);

    _desk->show();
    focusDevice();
    forceTerminalUpdate();
}

void GuiApplication::putChangeDirectory(const char* name) {
    _pending = true;
    _pendingName = name;
}

void GuiApplication::command(GuiCommand command, const char* name) {
    auto* active = static_cast<finalcut::FWindow*>(getActiveWindow());
    DeviceWindow& device = _desk->device();
    switch (command) {
    case cmQuit: _quit = true; break;
    case cmClose:
        // A box over the others closes first. The device window stays; the debug terminal
        // is the one window to close, selected or not.
        if (active == &_desk->keysHelp() || active == &_desk->about()) active->close();
        else if (_desk->terminal().isShown()) _desk->terminal().close();
        break;
    case cmResize:
        // The device window is the movable one: FINAL CUT's keyboard move mode (arrows move,
        // Enter or Esc end it).
        if (active == &device) {
            setMoveSizeWidget(&device);
            device.redraw();
        }
        break;
    case cmNext:
    case cmPrev: cycleWindows(command == cmNext); break;
    case cmChangeDirectory: changeDirectory(name); break;
    case cmEnter: device.list().selectItem(); break;
    case cmUp: putChangeDirectory(".."); break;
    case cmReread: reread(); break;
    case cmTerminal: toggleTerminal(); break;
    case cmKeys: _desk->keysHelp().open(keysText()); break;
    case cmAbout: showAbout(); break;
    case cmEscape: escapePressed(); break;
    case cmCharacterSet: switchCharacterSet(); break;
    }
}

std::vector<std::string> GuiApplication::keysText() {
    return {
        "Up, Down, PgUp, PgDn  move in the list",
        "Right, Enter, Space   enter the entry",
        "Left                  up one level",
        "F5                    re-read the directory",
        "F6, Shift-F6          next, previous window",
        "Ctrl-F5               move the device window",
        "Alt-D                 show or close the debug terminal",
        "Alt-C                 names in the C64's other character set",
        "Alt-F3                close the debug terminal",
        "F10, Alt-F, Alt-H     the menus",
        "F1                    these keys",
        "Alt-X, Ctrl-C         exit (or Esc twice)",
    };
}

void GuiApplication::showAbout() {
    std::vector<std::string> lines{"iecdrive " IECDRIVE_VERSION, "a PC as disk drive " + std::to_string(drive->getDevice()) +
                                                                     " of a Commodore 64",
                                   ""};
    lines.insert(lines.end(), _aboutLines.begin(), _aboutLines.end());
    _desk->about().open(lines);
}

void GuiApplication::switchCharacterSet() {
    DirListView& list = _desk->device().list();
    const bool lower = list.characterSet() == CharacterSet::kUpperGraphics;
    const CharacterSet set = lower ? CharacterSet::kLowerUpper : CharacterSet::kUpperGraphics;
    list.setCharacterSet(set);
    _desk->activity().setCharacterSet(set);
    _desk->activity().showResult(lower ? "names in the C64's lower/upper case set (Alt-C: upper case/graphics)"
                                       : "names in the C64's upper case/graphics set (Alt-C: lower/upper case)");
}

void GuiApplication::escapePressed() {
    const uint64_t t = now();
    if (_lastEscape && t - _lastEscape < kEscapeTwiceNs) _quit = true;
    _lastEscape = t;
}

void GuiApplication::toggleTerminal() {
    DebugTerminal& terminal = _desk->terminal();
    if (terminal.isShown()) {
        terminal.close();
        return;
    }
    terminal.show();
    terminal.raiseWindow();
    terminal.activateDialog();
    terminal.view()->setFocus();
    terminal.view()->update();
    redraw();
}

void GuiApplication::terminalHidden() {
    focusDevice();
    redraw();
}

void GuiApplication::focusDevice() {
    _desk->device().activateDialog();
    _desk->device().list().setFocus();
}

void GuiApplication::cycleWindows(bool forward) {
    DebugTerminal& terminal = _desk->terminal();
    finalcut::FDialog* windows[] = {&_desk->device(), &terminal};
    const int count = terminal.isShown() ? 2 : 1;
    int at = getActiveWindow() == &terminal ? 1 : 0;
    at = (at + (forward ? 1 : count - 1)) % count;
    windows[at]->activateDialog();
    if (at == 0) _desk->device().list().setFocus();
    else terminal.view()->setFocus();
    redraw();
}

void GuiApplication::changeDirectory(const char* name) {
    const int r = drive->chdir(name);
    if (r < 0) return;
    showDirectory(r);
}

void GuiApplication::reread() {
    // The cursor stays on the entry it was on, wherever the fresh snapshot lists it.
    const char* focusedName = _desk->device().list().getFocusedName();
    const std::string focused = focusedName ? focusedName : "";
    if (drive->reread() != DriveStatus::kOk) {
        _desk->activity().showResult("cannot read the directory again");
        return;
    }
    int item = 0;
    const DirList* list = drive->getDirList();
    for (const DirEntry* e = list->first(); e; e = list->next(e), ++item)
        if (focused == e->getName()) break;
    showDirectory(item < list->getCount() ? item : 0);
}

void GuiApplication::followDrive() {
    if (drive->generation() != _generation) showDirectory(drive->lastCursor());
}

void GuiApplication::showDirectory(int item) {
    _generation = drive->generation();
    _desk->device().showDirectory(item);
}

void GuiApplication::notify(const std::string& message) {
    UserInterface::notify(message);
    _desk->activity().showResult(message);
}

ActivityLine::Moment GuiApplication::moment() const {
    const uint64_t real = now();
    return {_platform.busNs ? _platform.busNs() : real, real};
}

// A transfer is only noted here: its progress shows at the safe points between bytes (the
// log's block counter comes right after each step), its end at the next quiet turn.
void GuiApplication::transferBegins(const std::string& name, uint64_t size) {
    _desk->activity().loadBegins(name, size, moment());
}

void GuiApplication::transferMoved(uint64_t sent) { _desk->activity().loadMoved(sent, moment()); }

void GuiApplication::transferEnds(bool whole) { _desk->activity().loadEnds(whole, moment()); }

DirEntry* GuiApplication::pickedEntry() {
    // A change the window has not followed yet may have freed the entries it shows.
    if (drive->generation() != _generation) return nullptr;
    return _desk->device().list().focusedEntry();
}

void GuiApplication::processExternalUserEvent() { exitLoop(); }

int GuiApplication::poll() {
    const uint64_t start = now();
    _pacer.turnBegins(start);
    // Inside the turn: its time is no gap between turns, where bus commands run.
    if (_platform.idleWork) _platform.idleWork();
    const bool quiet = _pacer.quiet(start);
    setTerminalUpdates(quiet ? TerminalUpdate::Continue : TerminalUpdate::Stop);
    // The C64 changed directory (CD on channel 15): the window follows in the first turn
    // that may draw.
    if (quiet) followDrive();
    if (_pending) {
        _pending = false;
        std::string name;
        name.swap(_pendingName);
        command(cmChangeDirectory, name.c_str());
    } else {
        enterLoop();
    }
    if (quiet) {
        DebugTerminal& terminal = _desk->terminal();
        const bool log = terminal.isShown() && terminal.view()->pending();
        const bool status = _statusRow->dirty() && _pacer.takeIdleUpdate(start);
        if (log || status) render();
    }
    setTerminalUpdates(TerminalUpdate::Stop);
    if (QuitSignals::requested()) _quit = true;
    _pacer.turnEnds(now());
    return _quit ? 0 : 1;
}

void GuiApplication::busOutput() {
    if (_rendering || !_platform.busWaits) return;
    const uint64_t t = now();
    if (!_pacer.safeUpdateDue(t) || !_platform.busWaits()) return;
    _pacer.safeUpdated(t);
    setTerminalUpdates(TerminalUpdate::Continue);
    // A CD of the C64 just before this transfer shows now, not once the bus is quiet again.
    followDrive();
    render();
    setTerminalUpdates(TerminalUpdate::Stop);
}

void GuiApplication::render() {
    _rendering = true;
    _desk->activity().showMoves();
    DebugTerminal& terminal = _desk->terminal();
    if (terminal.isShown() && terminal.view()->pending()) terminal.view()->update();
    forceTerminalUpdate();
    _statusRow->flush(static_cast<int>(getDesktopWidth()));
    _rendering = false;
}
