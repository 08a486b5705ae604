#include "gui/desk_top.h"

#include <algorithm>

#include "gui/gui.h"

using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

namespace {

// Rows of the debug terminal: a third of the desktop, at least 6 (four lines of log).
constexpr int kLeastTerminalRows = 6;
// The device window keeps at least this much: its list line is 28 cells.
constexpr int kLeastDeviceWidth = 40;
constexpr int kLeastDeviceRows = 8;

std::size_t cells(int n) { return static_cast<std::size_t>(std::max(n, 1)); }

}  // namespace

DeskTop::DeskTop(finalcut::FWidget* parent, GuiApplication* app, Drive* drive, const TerminalStatusRow& row)
    : finalcut::FWidget(parent),
      _statusRowLine(this, row),
      _terminal(this, app),
      _device(this, drive, app),
      _keysHelp(this, app, "Keys"),
      _about(this, app, "About iecdrive"),
      _keyLine(this, app),
      // The terminal sends shifted function keys as F13..F24, with Ctrl as F25..F36 and with
      // Alt as F49..F60, which FINAL CUT reads as such.
      _keys{{this, app, FKey::Meta_x, cmQuit},      {this, app, FKey::Ctrl_c, cmQuit},
            {this, app, FKey::F51, cmClose},        // Alt-F3
            {this, app, FKey::F29, cmResize},       // Ctrl-F5
            {this, app, FKey::F6, cmNext},          {this, app, FKey::F18, cmPrev},  // Shift-F6
            {this, app, FKey::F1, cmKeys},          {this, app, FKey::F5, cmReread},
            {this, app, FKey::Meta_d, cmTerminal},  {this, app, FKey::Meta_c, cmCharacterSet}} {
    const std::pair<finalcut::FMenuItem*, GuiCommand> items[] = {
        {&_enterItem, cmEnter},       {&_upItem, cmUp},     {&_rereadItem, cmReread}, {&_terminalItem, cmTerminal},
        {&_setItem, cmCharacterSet},  {&_exitItem, cmQuit}, {&_keysItem, cmKeys},     {&_aboutItem, cmAbout},
    };
    for (const auto& [item, command] : items) item->addCallback("clicked", [app, command = command] { app->command(command); });
    _built = true;
    layout();
}

DeskTop::~DeskTop() {
    // Each window, as it goes, hands the focus to the one below it: none may be gone already.
    FramedWindow::forgetPreviousWindow();
    finalcut::FWindow::setActiveWindow(nullptr);
    for (finalcut::FWindow* window : {static_cast<finalcut::FWindow*>(&_about), static_cast<finalcut::FWindow*>(&_keysHelp),
                                      static_cast<finalcut::FWindow*>(&_device), static_cast<finalcut::FWindow*>(&_terminal)})
        window->hide();
}

void DeskTop::adjustSize() {
    finalcut::FWidget::adjustSize();
    // Building the menu bar asks for it before the rest exists.
    if (_built) layout();
}

void DeskTop::layout() {
    const int width = static_cast<int>(getDesktopWidth());
    const int height = static_cast<int>(getDesktopHeight());
    setGeometry(FPoint{1, 1}, FSize{cells(width), cells(height)}, false);
    _statusRowLine.setGeometry(FPoint{1, 1}, FSize{cells(width), 1});
    _activity.setGeometry(FPoint{1, height - 1}, FSize{cells(width), 1});
    _keyLine.setGeometry(FPoint{1, height}, FSize{cells(width), 1});
    // The desktop proper: every row between the menu bar and the activity line. A window's
    // row counts from the one below the menu bar's own.
    const int top = 2;
    const int rows = height - 4;
    const int terminalRows = std::clamp(rows / 3, kLeastTerminalRows, std::max(kLeastTerminalRows, rows - kLeastDeviceRows));
    const int deviceRows = std::max(rows - terminalRows, kLeastDeviceRows);
    const int deviceWidth = std::min(std::max(width / 2, kLeastDeviceWidth), width);
    _device.setGeometry(FPoint{1, top}, FSize{cells(deviceWidth), cells(deviceRows)});
    _terminal.setGeometry(FPoint{1, top + deviceRows}, FSize{cells(width), cells(terminalRows)});
}
