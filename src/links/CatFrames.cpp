/*
 * Decodes a BCD frequency answer into Hz, ignoring its fifth byte.
 */
#include "links/CatFrames.h"

int VerifyByteFreq(uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9 ? 0 : 1;
}

int32_t CatAnswerFrequency(const uint8_t answer[5]) {
    int32_t hz = 0;
    for (int k = 0; k < 4; ++k) {
        if (VerifyByteFreq(answer[k]) != 0) return -1;
        hz = hz * 100 + (answer[k] >> 4) * 10 + (answer[k] & 0x0F);
    }
    // 01 42 50 00 gives 1425000, so 14250000 Hz.
    return hz * 10;
}
