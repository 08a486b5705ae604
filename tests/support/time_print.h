#pragma once

#include <ostream>

#include "misc/time_count.h"

// A time in a failed check prints as its count, not as the bytes of the object.
template <typename Unit>
void PrintTo(const TimeCount<Unit>& time, std::ostream* out) {
    *out << time.count();
}
