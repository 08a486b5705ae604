#pragma once

#include <compare>
#include <cstdint>

// A count of one unit of time. Each unit is a type of its own, so that C64 cycles
// cannot be passed where bus nanoseconds are meant, nor the reverse: only what knows the
// rate between two units (the C64's timing model) converts one into the other.
template <typename Unit>
class TimeCount {
public:
    constexpr TimeCount() = default;
    constexpr explicit TimeCount(uint64_t count) : _count(count) {}
    // Later than any time that can come.
    static constexpr TimeCount never() { return TimeCount(UINT64_MAX); }

    constexpr uint64_t count() const { return _count; }

    constexpr auto operator<=>(const TimeCount&) const = default;
    constexpr TimeCount operator+(TimeCount other) const { return TimeCount(_count + other._count); }
    constexpr TimeCount operator-(TimeCount other) const { return TimeCount(_count - other._count); }
    constexpr TimeCount& operator+=(TimeCount other) {
        _count += other._count;
        return *this;
    }
    constexpr TimeCount& operator-=(TimeCount other) {
        _count -= other._count;
        return *this;
    }
    constexpr TimeCount operator*(uint64_t times) const { return TimeCount(_count * times); }
    constexpr TimeCount operator/(uint64_t parts) const { return TimeCount(_count / parts); }
    // How many of `other` fit into this span.
    constexpr uint64_t operator/(TimeCount other) const { return _count / other._count; }

private:
    uint64_t _count = 0;
};

struct CycleUnit {};
struct NanosecondUnit {};

// Clock cycles of the C64's CPU.
using Cycles = TimeCount<CycleUnit>;
// Bus time: nanoseconds, on the cable's clock or of the simulated bus's virtual time.
using Nanoseconds = TimeCount<NanosecondUnit>;

// Spans written as they are spoken: 25_us, 2_s.
namespace time_literals {
constexpr Nanoseconds operator""_ns(unsigned long long n) { return Nanoseconds(n); }
constexpr Nanoseconds operator""_us(unsigned long long n) { return Nanoseconds(n * 1000); }
constexpr Nanoseconds operator""_ms(unsigned long long n) { return Nanoseconds(n * 1000000); }
constexpr Nanoseconds operator""_s(unsigned long long n) { return Nanoseconds(n * 1000000000); }
}  // namespace time_literals
