/*
 * Splits UTF-8 text into code points, one per call, with the caller's position as the only state
 * between calls. The lead byte decides the sequence length and the range of the second byte, which
 * together keep out overlong forms, surrogates and values above 0x10FFFF.
 */
#include "display/UTF8.h"

namespace {

bool inRange(const unsigned char* text, size_t length, size_t at, unsigned lo, unsigned hi) {
    // The length test comes first, so a sequence cut off by the end of the text fails without a
    // read beyond it.
    return at < length && text[at] >= lo && text[at] <= hi;
}

}  // namespace

int utf8_get_next_char(const unsigned char* text, size_t length, size_t* position, int* valid,
                       uint32_t* codePoint) {
    *codePoint = 0;
    *valid = 1;
    const size_t p = *position;
    if (p >= length) return -1;
    const unsigned b0 = text[p];
    // At least one byte is consumed even on bad input, so a caller's loop reaches the end.
    size_t advance = 1;
    bool good = false;
    uint32_t cp = 0;

    if (b0 <= 0x7F) {
        cp = b0;
        good = true;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (inRange(text, length, p + 1, 0x80, 0xBF)) {
            // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            cp = (b0 & 0x1F) << 6 | (text[p + 1] & 0x3F);
            good = true;
            advance = 2;
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        // After E0 a lower second byte would encode a value below 0x800; after ED a higher one
        // would be a surrogate.
        const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        if (inRange(text, length, p + 1, lo, hi)) {
            // For E2 82 41 advance stays 2, so the next call starts at 41.
            advance = 2;
            if (inRange(text, length, p + 2, 0x80, 0xBF)) {
                cp = (b0 & 0x0F) << 12 | (text[p + 1] & 0x3F) << 6 | (text[p + 2] & 0x3F);
                good = true;
                advance = 3;
            }
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (inRange(text, length, p + 1, lo, hi)) {
            advance = 2;
            if (inRange(text, length, p + 2, 0x80, 0xBF)) {
                advance = 3;
                if (inRange(text, length, p + 3, 0x80, 0xBF)) {
                    cp = (b0 & 0x07) << 18 | (text[p + 1] & 0x3F) << 12 |
                         (text[p + 2] & 0x3F) << 6 | (text[p + 3] & 0x3F);
                    good = true;
                    advance = 4;
                }
            }
        }
    }
    // 0x80-0xC1 and 0xF5-0xFF fall through as one invalid byte.
    if (good) *codePoint = cp;
    *valid = good ? 1 : 0;
    *position = p + advance;
    return 1;
}
