#include "gui/activity_line.h"

#include <cmath>
#include <cstdio>

#include "gui/screen_string.h"
#include "gui/screen_text.h"

using finalcut::FPoint;
using finalcut::FSize;

namespace {

// The width of the progress bar with its percentage.
constexpr int kBarWidth = 26;

std::string seconds(uint64_t ns) {
    char text[32];
    const double s = static_cast<double>(ns) / 1e9;
    if (s < 1)
        std::snprintf(text, sizeof text, "%.0f ms", s * 1e3);
    else
        std::snprintf(text, sizeof text, s < 10 ? "%.1f s" : "%.0f s", s);
    return text;
}

// Real time that differs from the bus's by more than this is said beside it.
constexpr double kSameTime = 0.05;

// ASCII as characters.
std::u32string text(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

}  // namespace

ActivityLine::ActivityLine(finalcut::FWidget* parent) : finalcut::FWindow(parent) {
    ignorePadding();
    setAlwaysOnTop();
    unsetFocusable();
    _bar.unsetShadow();
    _bar.hide();
}

std::string ActivityLine::withSeparators(uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string ActivityLine::rateText(uint64_t bytes, uint64_t ns) {
    if (ns == 0) return "";
    const double perSecond = static_cast<double>(bytes) / (static_cast<double>(ns) / 1e9);
    char rate[32];
    if (perSecond < 1000)
        std::snprintf(rate, sizeof rate, "%.0f B/s", perSecond);
    else
        std::snprintf(rate, sizeof rate, "%.1f KB/s", perSecond / 1024.0);
    return rate;
}

std::u32string ActivityLine::progressText(const std::string& name, uint64_t sent, uint64_t size, uint64_t busNs,
                                          CharacterSet set) {
    std::string figures = ": " + withSeparators(sent);
    if (size) figures += " of " + withSeparators(size);
    figures += " bytes";
    // Too early for a rate that means anything.
    if (busNs >= 100'000'000) figures += ", " + rateText(sent, busNs);
    return U"LOAD " + util_petsciiText(name.data(), name.size(), set) + text(figures);
}

std::u32string ActivityLine::resultText(const std::string& name, uint64_t sent, uint64_t size, uint64_t busNs, bool whole,
                                        uint64_t realNs, CharacterSet set) {
    std::string figures =
        whole ? ": " + withSeparators(sent) : " cut short: " + withSeparators(sent) + (size ? " of " + withSeparators(size) : "");
    figures += " bytes in " + seconds(busNs);
    if (busNs) figures += ", " + rateText(sent, busNs);
    const double bus = static_cast<double>(busNs);
    if (std::abs(static_cast<double>(realNs) - bus) > kSameTime * bus) figures += " (simulated: " + seconds(realNs) + " real)";
    return U"LOAD " + util_petsciiText(name.data(), name.size(), set) + text(figures);
}

void ActivityLine::loadBegins(const std::string& name, uint64_t size, Moment now) {
    _name = name;
    _size = size;
    _sent = 0;
    _start = now;
    _loading = true;
    _text = progressText(_name, 0, _size, 0, _set);
    _bar.setPercentage(0);
    place();
    if (_size) _bar.show();
    redraw();
}

void ActivityLine::loadMoved(uint64_t sent, Moment now) {
    if (!_loading) return;
    _sent = sent;
    _text = progressText(_name, _sent, _size, now.bus - _start.bus, _set);
    _moved = true;
}

void ActivityLine::showMoves() {
    if (!_moved) return;
    _moved = false;
    if (_size) _bar.setPercentage(static_cast<std::size_t>(_sent * 100 / _size));
    redraw();
}

void ActivityLine::loadEnds(bool whole, Moment now) {
    if (!_loading) return;
    _loading = false;
    _moved = false;
    _bar.hide();
    _text = resultText(_name, _sent, _size, now.bus - _start.bus, whole, now.real - _start.real, _set);
    redraw();
}

void ActivityLine::showResult(const std::string& text) {
    if (_loading) return;  // the load's own line stays until it ends
    _text = util_hostText(text.data(), text.size());
    redraw();
}

void ActivityLine::setGeometry(const FPoint& pos, const FSize& size, bool adjust) {
    finalcut::FWindow::setGeometry(pos, size, adjust);
    place();
}

void ActivityLine::place() {
    const int width = static_cast<int>(getWidth());
    _bar.setGeometry(FPoint{std::max(1, width - kBarWidth), 1}, FSize{static_cast<std::size_t>(kBarWidth), 1});
}

void ActivityLine::draw() {
    const auto& wc = getColorTheme();
    setColor(wc->dialog_fg, wc->dialog_bg);
    const size_t width = getWidth();
    const size_t room = _bar.isShown() && width > static_cast<size_t>(kBarWidth + 2) ? width - kBarWidth - 2 : width;
    print() << FPoint{1, 1};
    util_printScreenText(*this, util_fitCells(U" " + _text, room));
    if (room < width) print() << util_screenString(std::u32string(width - room, U' '));
    if (_bar.isShown()) _bar.redraw();
}
