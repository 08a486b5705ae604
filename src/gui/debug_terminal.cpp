#include "gui/debug_terminal.h"

#include <algorithm>


using finalcut::FKey;
using finalcut::FPoint;
using finalcut::FSize;

// --- TerminalView ------------------------------------------------------------------------

TerminalView::TerminalView(finalcut::FWidget* parent, finalcut::FScrollbar* hbar, finalcut::FScrollbar* vbar)
    : finalcut::FWidget(parent), _hbar(hbar), _vbar(vbar) {
    ignorePadding();
    setFocusable();
    for (auto* bar : {_hbar, _vbar}) {
        bar->setMinimum(0);
        bar->addCallback("change-value", this, &TerminalView::cb_barChanged);
    }
    setBars();
}

void TerminalView::write(const char* data, size_t length) {
    _ring.write(data, length);
    _pending = true;
}

void TerminalView::update() {
    _pending = false;
    scrollTo(0, _ring.highest());
}

void TerminalView::scrollTo(int x, int y) {
    // As a scroll bar would keep its value: inside 0 .. limit - size.
    const int maxX = std::max(0, TerminalRing::kColumns - static_cast<int>(getWidth()));
    const int maxY = std::max(0, _ring.lineLimit() - static_cast<int>(getHeight()));
    _dx = std::clamp(x, 0, maxX);
    _dy = std::clamp(y, 0, maxY);
    setBars();
    redraw();
}

void TerminalView::setBars() {
    const int width = static_cast<int>(getWidth());
    const int height = static_cast<int>(getHeight());
    _hbar->setRange(0, std::max(0, TerminalRing::kColumns - width));
    _hbar->setPageSize(TerminalRing::kColumns, width);
    _hbar->setValue(_dx);
    _vbar->setRange(0, std::max(0, _ring.lineLimit() - height));
    _vbar->setPageSize(std::max(_ring.lineLimit(), 1), height);
    _vbar->setValue(_dy);
}

void TerminalView::cb_barChanged() {
    if (_hbar->getValue() != _dx || _vbar->getValue() != _dy) scrollTo(_hbar->getValue(), _vbar->getValue());
}

void TerminalView::draw() {
    const auto& wc = getColorTheme();
    setColor(wc->dialog_fg, wc->dialog_bg);
    const int width = static_cast<int>(getWidth());
    const int height = static_cast<int>(getHeight());
    for (int row = 0; row < height; ++row) {
        const char* shownText = "";
        size_t shown = 0;
        const int index = _ring.slotForRow(_dy, row, height);
        if (index >= 0) {
            const std::string& text = _ring.slot(index);
            if (static_cast<int>(text.size()) >= _dx) {
                shownText = text.data() + _dx;
                shown = std::min(text.size() - static_cast<size_t>(_dx), static_cast<size_t>(width));
            }
        }
        print() << FPoint{1, row + 1} << util_pictureRow(shownText, shown, static_cast<size_t>(width));
    }
    // The scroll bars are siblings on the window's frame; they follow the view's redraws.
    for (auto* bar : {_hbar, _vbar})
        if (bar->isShown()) bar->redraw();
}

void TerminalView::onKeyPress(finalcut::FKeyEvent* ev) {
    const int height = static_cast<int>(getHeight());
    switch (ev->key()) {
    case FKey::Up: scrollTo(_dx, _dy - 1); break;
    case FKey::Down: scrollTo(_dx, _dy + 1); break;
    case FKey::Page_up: scrollTo(_dx, _dy - (height - 1)); break;
    case FKey::Page_down: scrollTo(_dx, _dy + (height - 1)); break;
    case FKey::Left: scrollTo(_dx - 1, _dy); break;
    case FKey::Right: scrollTo(_dx + 1, _dy); break;
    case FKey::Home: scrollTo(0, _dy); break;
    case FKey::End: scrollTo(TerminalRing::kColumns, _dy); break;
    default: return;
    }
    ev->accept();
}

void TerminalView::onWheel(finalcut::FWheelEvent* ev) {
    scrollTo(_dx, _dy + (ev->getWheel() == finalcut::MouseWheel::Up ? -1 : 1));
}

// --- DebugTerminal -----------------------------------------------------------------------

DebugTerminal::DebugTerminal(finalcut::FWidget* parent, GuiApplication* app)
    : FramedWindow("Debug Terminal", parent), _app(app) {
    auto* vbar = new finalcut::FScrollbar(finalcut::Orientation::Vertical, this);
    auto* hbar = new finalcut::FScrollbar(finalcut::Orientation::Horizontal, this);
    vbar->ignorePadding();
    hbar->ignorePadding();
    _view = new TerminalView(this, hbar, vbar);
}

DebugTerminal::~DebugTerminal() { _app->terminalClosed(this); }

void DebugTerminal::setGeometry(const FPoint& pos, const FSize& size, bool adjust) {
    FramedWindow::setGeometry(pos, size, adjust);
    // Inside the frame; the scroll bars on its right and bottom edges.
    const int width = static_cast<int>(size.getWidth());
    const int height = static_cast<int>(size.getHeight());
    _view->setGeometry(FPoint{2, 2}, FSize{static_cast<std::size_t>(width - 2), static_cast<std::size_t>(height - 2)});
    _view->vbar()->setGeometry(FPoint{width, 2}, FSize{1, static_cast<std::size_t>(height - 2)});
    _view->hbar()->setGeometry(FPoint{3, height}, FSize{static_cast<std::size_t>(width - 4), 1});
    _view->scrollTo(_view->scrollX(), _view->scrollY());
}

std::streamsize DebugTerminal::xsputn(const char* data, std::streamsize length) {
    _view->write(data, static_cast<size_t>(length));
    _app->busOutput();
    return length;
}

DebugTerminal::int_type DebugTerminal::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    _view->write(&c, 1);
    _app->busOutput();
    return ch;
}

void DebugTerminal::draw() {
    FramedWindow::draw();
    drawCloseBox();
}

void DebugTerminal::drawCloseBox() {
    const auto& wc = getColorTheme();
    setColor(wc->titlebar_button_fg, wc->titlebar_button_bg);
    print() << FPoint{2, 1} << L"[\u25a0]";
}

void DebugTerminal::onWindowActive(finalcut::FEvent* ev) {
    FramedWindow::onWindowActive(ev);
    drawCloseBox();
}

void DebugTerminal::onWindowInactive(finalcut::FEvent* ev) {
    FramedWindow::onWindowInactive(ev);
    drawCloseBox();
}

void DebugTerminal::onMouseDown(finalcut::FMouseEvent* ev) {
    if (ev->getButton() == finalcut::MouseButton::Left && ev->getY() == 1 && ev->getX() >= 2 && ev->getX() <= 4) {
        close();
        return;
    }
    if (!isWindowActive()) {
        activateDialog();
        _view->setFocus();
        redraw();
    }
}

void DebugTerminal::onMouseMove(finalcut::FMouseEvent*) {}
