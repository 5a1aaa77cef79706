/*
 * Turns raw reply fields and powers into values the decoder can use. Only the coefficient lookup
 * touches shared state, the config table, and it holds that table's mutex until it returns.
 */
#include <algorithm>
#include <cmath>

#include "amp/Decode.h"
#include "core/Works.h"

int charToInt(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Zero is a valid digit, so a non-hex character is told apart by -1.
    return -1;
}

float SearchK(Works& works, int type) {
    // Without config rows the unit runs on the factory coefficients.
    std::lock_guard lock(works.confMut);
    const int rows = std::min<int>(works.confRows, static_cast<int>(works.confTab.size()));
    if (rows > 0) return SearchKInRows(works.confTab.data(), rows, works.freq, type);
    switch (type) {
        case 0:
            return 5.156579e-6f;
        case 1:
            return 3.3262754e-6f;
        case 2:
            return 5.5078103e-6f;
        case 3:
            return -0.007f;
        default:
            return 1.0f;
    }
}

float SwrFromPowers(float forward, float reflected) {
    if (forward <= 0.3f) return reflected <= 0.5f ? 0.0f : 100.0f;
    if (forward < reflected) return 100.0f;
    const float rho = std::sqrt(reflected / forward);
    // Equal powers would divide by zero below. With 100 forward and 4 reflected, rho is 0.2 and
    // the result 1.2 / 0.8 = 1.5.
    if (rho == 1.0f) return 100.0f;
    const float swr = (1.0f + rho) / (1.0f - rho);
    return swr > 100.0f ? 100.0f : swr;
}

float SmoothTemperature(float old, float reading) {
    // Zero stands for no average yet; afterwards 40 and a reading of 50 give 41.
    if (old == 0.0f) return reading;
    return (old * 9.0f + reading) / 10.0f;
}
