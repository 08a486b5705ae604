#include "gui/dir_list_view.h"

#include <cstdio>

#include "fs/dir_list.h"
#include "fs/drive.h"
#include "fs/file_system.h"
#include "gui/gui.h"
#include "gui/screen_string.h"
#include "gui/screen_text.h"
#include "misc/assert.h"

using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

DirListView::DirListView(finalcut::FWidget* parent, finalcut::FScrollbar* bar, Drive* drive, GuiApplication* app)
    : finalcut::FWidget(parent), _drive(drive), _app(app), _bar(bar) {
    ignorePadding();
    setFocusable();
    _bar->setMinimum(0);
    _bar->addCallback("change-value", this, &DirListView::cb_barChanged);
}

void DirListView::getText(const DirList* list, char* dest, int item, int maxLen) {
    IEC_ASSERT("gui/gui", maxLen > 10);
    const DirEntry* de = list->first();
    for (int i = 0; i < item; ++i) {
        IEC_ASSERT("gui/gui", de != NULL);
        de = list->next(de);
    }
    IEC_ASSERT("gui/gui", de != NULL);
    std::snprintf(dest, static_cast<size_t>(maxLen), "%-5d %-16.16s %-5.5s", static_cast<int>(de->getBlocks()),
                  de->getName(), de->getType());
}

std::u32string DirListView::nameText(const DirEntry* entry, CharacterSet set) {
    // An image's entry has no other name; the C64 name of a host's is its PETSCII form.
    const std::string& name = entry->isHostName() ? std::string(entry->getC64Name()) : entry->getNameBytes();
    return util_petsciiText(name.data(), name.size(), set);
}

std::u32string DirListView::lineText(const DirEntry* entry, size_t cells, CharacterSet set, const std::string& hostName) {
    char number[8];
    std::snprintf(number, sizeof number, "%-5d ", static_cast<int>(entry->getBlocks()));
    const std::string type = entry->getType();
    std::u32string line(number, number + 6);
    line += util_fitCells(nameText(entry, set), 16);
    line += U' ';
    line += util_fitCells(util_hostText(type.data(), type.size()), 5);
    const size_t used = line.size();
    if (!hostName.empty() && cells >= used + kLeastHostCells) {
        line += U"  ";
        const std::u32string host = util_hostText(hostName.data(), hostName.size());
        const size_t room = cells - used - 2;
        size_t hostCells = 0;
        for (char32_t ch : host) hostCells += util_cellWidth(ch) > 1 ? 2 : 1;
        line += hostCells <= room ? host : util_fitCells(host, room - 1) + U"\u2026";
    }
    return util_fitCells(line, cells);
}

void DirListView::setCharacterSet(CharacterSet set) {
    _set = set;
    redraw();
}

void DirListView::refresh(int item) {
    _list = _drive->getDirList();
    _range = _list->getCount();
    _bar->setRange(0, _range > 0 ? _range - 1 : 0);
    _bar->setPageSize(_range, static_cast<int>(getHeight()));
    _top = 0;
    focusItem(item);
}

void DirListView::setGeometry(const FPoint& pos, const FSize& size, bool adjust) {
    finalcut::FWidget::setGeometry(pos, size, adjust);
    _bar->setPageSize(_range, static_cast<int>(getHeight()));
    focusItem(_focused);
}

const char* DirListView::getFocusedName() const {
    const DirEntry* de = focusedEntry();
    return de ? de->getName() : nullptr;
}

DirEntry* DirListView::focusedEntry() const {
    if (!_list || _focused >= _range) return nullptr;
    DirEntry* de = _list->first();
    for (int i = 0; de && i < _focused; ++i) de = _list->next(de);
    return de;
}

void DirListView::focusItem(int item) {
    if (item >= _range) item = _range - 1;
    if (item < 0) item = 0;
    _focused = item;
    const int height = std::max(1, static_cast<int>(getHeight()));
    if (_focused < _top) _top = _focused;
    if (_focused >= _top + height) _top = _focused - height + 1;
    // After a resize the list may show more rows than are left below the top.
    if (_top > 0 && _top + height > _range) _top = std::max(0, _range - height);
    _bar->setValue(_focused);
    redraw();
}

void DirListView::selectItem() {
    const char* name = getFocusedName();
    if (name) _app->putChangeDirectory(name);
}

void DirListView::cb_barChanged() {
    if (_bar->getValue() != _focused) focusItem(_bar->getValue());
}

void DirListView::draw() {
    const auto& wc = getColorTheme();
    const size_t width = getWidth();
    const int height = static_cast<int>(getHeight());
    const DirEntry* entry = _list ? _list->first() : nullptr;
    for (int i = 0; entry && i < _top; ++i) entry = _list->next(entry);
    for (int row = 0; row < height; ++row) {
        const int item = _top + row;
        if (item == _focused && item < _range) {
            if (hasFocus())
                setColor(wc->current_element_focus_fg, wc->current_element_focus_bg);
            else
                setColor(wc->current_element_fg, wc->current_element_bg);
        } else {
            setColor(wc->list_fg, wc->list_bg);
        }
        const std::u32string line =
            entry ? lineText(entry, width, _set, _drive->getCurrent()->getHostName(entry)) : std::u32string(width, U' ');
        print() << FPoint{1, row + 1};
        util_printScreenText(*this, line);
        if (entry) entry = _list->next(entry);
    }
    // The scroll bar is a sibling in the window; it follows the list's every redraw.
    if (_bar->isShown()) _bar->redraw();
}

void DirListView::onKeyPress(finalcut::FKeyEvent* ev) {
    const int height = static_cast<int>(getHeight());
    switch (ev->key()) {
    case FKey::Up: focusItem(_focused - 1); break;
    case FKey::Down: focusItem(_focused + 1); break;
    case FKey::Page_up: focusItem(_focused - (height - 1)); break;
    case FKey::Page_down: focusItem(_focused + (height - 1)); break;
    case FKey::Home: focusItem(_top); break;
    case FKey::End: focusItem(_top + height - 1); break;
    case FKey::Ctrl_page_up: focusItem(0); break;
    case FKey::Ctrl_page_down: focusItem(_range - 1); break;
    case FKey::Space:
    case FKey::Right:
    case FKey::Enter:
    case FKey::Return: selectItem(); break;
    case FKey::Left: _app->putChangeDirectory(".."); break;
    case FKey::Escape: _app->command(cmEscape); break;
    default: return;  // not ours: the window and the accelerators may take it
    }
    ev->accept();
}

void DirListView::onMouseDown(finalcut::FMouseEvent* ev) {
    if (ev->getButton() != finalcut::MouseButton::Left) return;
    if (!hasFocus()) setFocus();
    const int item = _top + ev->getY() - 1;
    if (item < _range) focusItem(item);
    else redraw();
}

void DirListView::onMouseDoubleClick(finalcut::FMouseEvent* ev) {
    if (ev->getButton() != finalcut::MouseButton::Left) return;
    const int item = _top + ev->getY() - 1;
    if (item >= _range) return;
    focusItem(item);
    selectItem();
}

void DirListView::onWheel(finalcut::FWheelEvent* ev) {
    focusItem(_focused + (ev->getWheel() == finalcut::MouseWheel::Up ? -1 : 1));
}

void DirListView::onFocusIn(finalcut::FFocusEvent*) { redraw(); }

void DirListView::onFocusOut(finalcut::FFocusEvent*) { redraw(); }
