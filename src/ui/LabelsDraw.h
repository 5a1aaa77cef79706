#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Works.h"
#include "display/Graph.h"
#include "display/TTF.h"

// Colours and small drawing helpers of the panel's screens.
struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kOrange{250, 150, 0};
constexpr Rgb kKeyGrey{40, 40, 40};
constexpr Rgb kBorderGrey{120, 120, 120};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kNearWhite{250, 250, 250};
constexpr Rgb kCyan{0, 200, 255};
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kEditRed{255, 0, 0};
constexpr Rgb kYellow{250, 250, 0};
constexpr Rgb kAlertRed{250, 0, 0};

// One line of screen text, printf-checked; a line longer than the screen is cut.
__attribute__((format(printf, 1, 2))) inline std::string formatted(const char* pattern, ...) {
    char buffer[200];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

inline void text(Works& works, int slot, int x, int y, const std::string& s, Rgb c) {
    putString(slot, x, y, s.c_str(), c.r, c.g, c.b, works.fb);
}
inline int width(int slot, const std::string& s) {
    return getStringSpace(slot, s.c_str());
}
// Rows top..bottom (both drawn) of x1 .. x2 - 1.
inline void fill(Works& works, int x1, int x2, int top, int bottom, Rgb c) {
    for (int y = top; y <= bottom; ++y)
        DrawHorizontalLine(x1, y, x2, c.r, c.g, c.b, works.fb, 0);
}
