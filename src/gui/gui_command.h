#pragma once

// The application's commands. FINAL CUT has no command events; these numbers name what a
// key, the menu or a list view asks the application to do. Opening the menu bar (F10) is
// FINAL CUT's own.
enum GuiCommand : int {
    cmQuit = 1,
    cmClose = 4,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmChangeDirectory = 200,
    cmEnter,     // enter the focused entry
    cmUp,        // up one level
    cmReread,    // read the current directory afresh
    cmTerminal,  // show the debug terminal again, or close it
    cmKeys,      // the keys' help
    cmAbout,
    cmEscape,    // Esc, twice within a second: the way out that always works
    cmCharacterSet,  // draw names in the C64's other character set
};
