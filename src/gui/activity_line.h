#pragma once

#include <final/final.h>

#include <cstdint>
#include <string>

#include "gui/screen_text.h"

// The row above the key line: what the drive is doing or last did. During a load a
// progress bar with the name, the bytes of the total and the rate; after a command its
// one-line result ("LOAD GAME: 40,002 bytes in 58 s, 689 B/s", "?FILE NOT FOUND: GAMEX").
// Durations and rates are the bus's: on the simulated bus, whose time runs faster than real
// time, the real time is said beside them.
class ActivityLine : public finalcut::FWindow {
public:
    // A moment in nanoseconds: of the bus's clock, and of a steady real clock (the same
    // clock on the machine's port).
    struct Moment {
        uint64_t bus;
        uint64_t real;
    };

    explicit ActivityLine(finalcut::FWidget* parent);

    // name is the name as the C64 sent it; sent is what the C64 has taken so far. A move is
    // only noted, in the middle of the bus's work: showMoves() draws it when that may be.
    void loadBegins(const std::string& name, uint64_t size, Moment now);
    void loadMoved(uint64_t sent, Moment now);
    void showMoves();
    void loadEnds(bool whole, Moment now);
    void showResult(const std::string& text);

    bool loading() const { return _loading; }

    void setGeometry(const finalcut::FPoint& pos, const finalcut::FSize& size, bool adjust = true) override;

    // "40,002"
    static std::string withSeparators(uint64_t n);
    // "689 B/s", "2.1 KB/s"; "" for no time.
    static std::string rateText(uint64_t bytes, uint64_t ns);
    // The text during a load, busNs into it: "LOAD GAME: 12,700 of 40,002 bytes, 2.1 KB/s",
    // the name as its characters in set (a control code reversed), as the list shows it.
    static std::u32string progressText(const std::string& name, uint64_t sent, uint64_t size, uint64_t busNs,
                                       CharacterSet set = CharacterSet::kUpperGraphics);
    // The result of a load: "LOAD GAME: 40,002 bytes in 58 s, 689 B/s", or what the C64 got
    // of it; with "(simulated: 10 s real)" when realNs is not the same time.
    static std::u32string resultText(const std::string& name, uint64_t sent, uint64_t size, uint64_t busNs, bool whole,
                                     uint64_t realNs, CharacterSet set = CharacterSet::kUpperGraphics);

    // The character set the names of the texts to come are drawn in.
    void setCharacterSet(CharacterSet set) { _set = set; }

private:
    void draw() override;
    void place();

    finalcut::FProgressbar _bar{this};
    std::u32string _text;
    std::string _name;
    uint64_t _size = 0;
    uint64_t _sent = 0;
    Moment _start{};
    bool _loading = false;
    bool _moved = false;
    CharacterSet _set = CharacterSet::kUpperGraphics;
};
