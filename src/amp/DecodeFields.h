#pragma once

#include <cstdint>

#include "amp/Decode.h"

// Field readers of the reply decoder. Every read stays inside the n characters of the reply.
namespace decode_fields {

// A fixed-width decimal field; a bad field gives its leading digits.
inline int Decimal(const char* text, int n, int position, int width) {
    int value = 0;
    for (int i = position; i < position + width && i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') break;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// One hex character as a byte; a bad character gives 0xFF.
inline uint8_t HexChar(char c) {
    return static_cast<uint8_t>(charToInt(c));
}

// Two hex characters as one byte, high four bits first; a bad character gives 0xF in its
// nibble.
inline uint8_t HexPair(char high, char low) {
    return static_cast<uint8_t>(((charToInt(high) & 0xF) << 4) | (charToInt(low) & 0xF));
}

}  // namespace decode_fields
