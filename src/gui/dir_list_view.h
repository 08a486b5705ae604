#pragma once

#include <final/final.h>

#include <string>

#include "gui/screen_text.h"

class DirEntry;
class DirList;
class Drive;
class GuiApplication;

// The current directory as a one-column list with a vertical scroll bar beside it. The
// scroll bar's value is the focused entry, as with the classic list viewers.
class DirListView : public finalcut::FWidget {
public:
    DirListView(finalcut::FWidget* parent, finalcut::FScrollbar* bar, Drive* drive, GuiApplication* app);

    // Takes the drive's current directory, sets the range to its count and focuses item.
    void refresh(int item);
    // Name of the focused entry; null when the list is empty.
    const char* getFocusedName() const;
    // The focused entry; null when the list is empty.
    DirEntry* focusedEntry() const;
    int focused() const { return _focused; }
    // Enters the focused entry; nothing in an empty list.
    void selectItem();

    // The list line of entry item: "%-5u %-16.16s %-5.5s" of blocks, name and type text, cut
    // to maxLen - 1 characters. maxLen must exceed 10 and the list must hold item.
    static void getText(const DirList* list, char* dest, int item, int maxLen);
    // The same line as the window shows it in `cells` cells: the C64 name, the one the C64
    // lists and types, as its characters in `set` (screen_text.h) cut or padded to 16
    // cells; then, where the line has room for kLeastHostCells more, the host's name of the
    // entry (hostName, none if empty), with "…" for what does not fit.
    static std::u32string lineText(const DirEntry* entry, size_t cells, CharacterSet set = CharacterSet::kUpperGraphics,
                                   const std::string& hostName = "");
    // The characters of an entry's C64 name, every byte of it.
    static std::u32string nameText(const DirEntry* entry, CharacterSet set = CharacterSet::kUpperGraphics);
    // The host's name as the line shows it: two blanks, then as much as fits.
    static constexpr size_t kLeastHostCells = 12;

    // The character set the names are drawn in.
    void setCharacterSet(CharacterSet set);
    CharacterSet characterSet() const { return _set; }

    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    void onMouseDoubleClick(finalcut::FMouseEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;
    void onFocusIn(finalcut::FFocusEvent* ev) override;
    void onFocusOut(finalcut::FFocusEvent* ev) override;
    void setGeometry(const finalcut::FPoint& pos, const finalcut::FSize& size, bool adjust = true) override;

private:
    void draw() override;
    void focusItem(int item);
    void cb_barChanged();

    Drive* _drive;
    DirList* _list = nullptr;
    GuiApplication* _app;
    finalcut::FScrollbar* _bar;
    int _range = 0;
    int _focused = 0;
    int _top = 0;
    CharacterSet _set = CharacterSet::kUpperGraphics;
};
