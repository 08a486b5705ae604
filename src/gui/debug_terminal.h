#pragma once

#include <final/final.h>

#include <cstdint>
#include <streambuf>

#include "gui/gui.h"
#include "gui/terminal_ring.h"

// The view inside the debug terminal: the ring of the last 200 log lines, scrolled by two
// scroll bars on the window's frame. A write only stores the text and marks the view; the
// application draws it when the screen may be written (see ScreenPacer), scrolled to the
// newest line as every write asks.
class TerminalView : public finalcut::FWidget {
public:
    TerminalView(finalcut::FWidget* parent, finalcut::FScrollbar* hbar, finalcut::FScrollbar* vbar);

    void write(const char* data, size_t length);
    finalcut::FScrollbar* hbar() { return _hbar; }
    finalcut::FScrollbar* vbar() { return _vbar; }

    // Written to since the last update.
    bool pending() const { return _pending; }
    // Scrolls to column 0 and the newest line and draws.
    void update();
    void scrollTo(int x, int y);
    int scrollX() const { return _dx; }
    int scrollY() const { return _dy; }

    void onKeyPress(finalcut::FKeyEvent* ev) override;
    void onWheel(finalcut::FWheelEvent* ev) override;

private:
    void draw() override;
    void setBars();
    void cb_barChanged();

    TerminalRing _ring;
    finalcut::FScrollbar* _hbar;
    finalcut::FScrollbar* _vbar;
    int _dx = 0;
    int _dy = 0;
    bool _pending = false;
};

// The "Debug Terminal" window and, at the same time, the stream buffer the log stream
// writes into: every text inserted into the stream arrives in one xsputn, and a formatted
// write as several, which the view joins on its current line.
class DebugTerminal : public std::streambuf, public FramedWindow {
public:
    DebugTerminal(finalcut::FWidget* parent, GuiApplication* app);
    ~DebugTerminal() override;

    TerminalView* view() { return _view; }

    // Places the view inside the frame and the scroll bars on its right and bottom edges.
    void setGeometry(const finalcut::FPoint& pos, const finalcut::FSize& size, bool adjust = true) override;

    // A click on the close box closes the window.
    void onMouseDown(finalcut::FMouseEvent* ev) override;
    // The window is neither moved nor resized by the mouse.
    void onMouseMove(finalcut::FMouseEvent* ev) override;
    void onWindowActive(finalcut::FEvent* ev) override;
    void onWindowInactive(finalcut::FEvent* ev) override;

protected:
    std::streamsize xsputn(const char* data, std::streamsize length) override;
    // A single character written through the stream.
    int_type overflow(int_type ch) override;
    void draw() override;

private:
    void drawCloseBox();

    GuiApplication* _app;
    TerminalView* _view;
};
