#pragma once

#include <final/final.h>

#include <string>

#include "gui/screen_text.h"

// Characters of screen_text.h as a string FINAL CUT prints; reversed ones as themselves.
inline finalcut::FString util_screenString(const std::u32string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (char32_t ch : text) wide += static_cast<wchar_t>(ch & ~kReversed);
    return finalcut::FString(wide);
}

// Prints text where the widget's print position is, its reversed characters in reverse
// video.
inline void util_printScreenText(finalcut::FVTerm& out, const std::u32string& text) {
    for (size_t from = 0; from < text.size();) {
        const bool reversed = (text[from] & kReversed) != 0;
        size_t to = from;
        while (to < text.size() && ((text[to] & kReversed) != 0) == reversed) ++to;
        finalcut::FVTermAttribute::setReverse(reversed);
        out.print() << util_screenString(text.substr(from, to - from));
        from = to;
    }
    finalcut::FVTermAttribute::unsetReverse();
}
