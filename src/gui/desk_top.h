#pragma once

#include <final/final.h>

#include "gui/activity_line.h"
#include "gui/command_key.h"
#include "gui/debug_terminal.h"
#include "gui/device_window.h"
#include "gui/info_box.h"
#include "gui/key_line.h"
#include "gui/menu_bar.h"
#include "gui/status_row_line.h"

class Drive;
class GuiApplication;
class TerminalStatusRow;

// The desktop: FINAL CUT's main widget and the owner of everything on the screen. From the
// top: the status row, the menu bar, the device window over the upper left part with the
// debug terminal below it at full width, the activity line and the key line. layout()
// places them all from the terminal's size, and runs again whenever the terminal is
// resized.
class DeskTop : public finalcut::FWidget {
public:
    DeskTop(finalcut::FWidget* parent, GuiApplication* app, Drive* drive, const TerminalStatusRow& row);

    ~DeskTop() override;

    void layout();
    void adjustSize() override;

    DeviceWindow& device() { return _device; }
    DebugTerminal& terminal() { return _terminal; }
    ActivityLine& activity() { return _activity; }
    InfoBox& keysHelp() { return _keysHelp; }
    InfoBox& about() { return _about; }

private:
    StatusRowLine _statusRowLine;
    MenuBar _menuBar{this};
    finalcut::FMenu _fileMenu{"&File", &_menuBar};
    finalcut::FMenuItem _enterItem{"&Enter            Right", &_fileMenu};
    finalcut::FMenuItem _upItem{"&Up               Left", &_fileMenu};
    finalcut::FMenuItem _rereadItem{"&Re-read          F5", &_fileMenu};
    finalcut::FMenuItem _terminalItem{"&Debug terminal   Alt-D", &_fileMenu};
    finalcut::FMenuItem _setItem{"Character &set    Alt-C", &_fileMenu};
    finalcut::FMenuItem _exitItem{"E&xit             Alt-X", &_fileMenu};
    finalcut::FMenu _helpMenu{"&Help", &_menuBar};
    finalcut::FMenuItem _keysItem{"&Keys   F1", &_helpMenu};
    finalcut::FMenuItem _aboutItem{"&About", &_helpMenu};
    // The windows in stacking order: the device window over the terminal, the boxes over both.
    DebugTerminal _terminal;
    DeviceWindow _device;
    InfoBox _keysHelp;
    InfoBox _about;
    ActivityLine _activity{this};
    KeyLine _keyLine;
    CommandKey _keys[10];
    bool _built = false;
};
