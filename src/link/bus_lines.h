#pragma once

#include <cstdint>

// The three serial bus lines, named once for the drive, the simulated bus and the virtual C64.
// How a cable puts them on port bits is the cable's own business.
enum class Line : uint8_t { Atn = 1, Clock = 2, Data = 4 };

// A set of bus lines: which are asserted, or which a wait looks at. The bits are those of Line.
class Lines {
public:
    constexpr Lines() = default;
    constexpr Lines(Line line) : _bits(static_cast<uint8_t>(line)) {}
    static constexpr Lines fromBits(uint8_t bits) { return Lines(static_cast<uint8_t>(bits & kAll)); }
    static constexpr Lines all() { return Lines(kAll); }

    constexpr uint8_t bits() const { return _bits; }
    constexpr bool has(Line line) const { return (_bits & static_cast<uint8_t>(line)) != 0; }
    constexpr bool any() const { return _bits != 0; }
    constexpr explicit operator bool() const { return any(); }

    friend constexpr Lines operator|(Lines a, Lines b) { return Lines(static_cast<uint8_t>(a._bits | b._bits)); }
    friend constexpr Lines operator&(Lines a, Lines b) { return Lines(static_cast<uint8_t>(a._bits & b._bits)); }
    friend constexpr Lines operator^(Lines a, Lines b) { return Lines(static_cast<uint8_t>(a._bits ^ b._bits)); }
    friend constexpr Lines operator~(Lines a) { return Lines(static_cast<uint8_t>(~a._bits & kAll)); }
    constexpr Lines& operator|=(Lines b) { return *this = *this | b; }
    friend constexpr bool operator==(Lines a, Lines b) = default;

private:
    static constexpr uint8_t kAll = 0x07;
    constexpr explicit Lines(uint8_t bits) : _bits(bits) {}
    uint8_t _bits = 0;
};

constexpr Lines operator|(Line a, Line b) { return Lines(a) | Lines(b); }
constexpr Lines operator~(Line a) { return ~Lines(a); }
