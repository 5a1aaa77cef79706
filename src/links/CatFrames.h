#pragma once

#include <cstdint>

// The read-frequency exchange of the CAT poll: five bytes each way.
constexpr uint8_t kCatReadFrequency[5] = {0x00, 0x00, 0x00, 0x00, 0x03};

// 0 when both nibbles of b are decimal digits, 1 otherwise.
int VerifyByteFreq(uint8_t b);
// The frequency in Hz of a five-byte answer (eight BCD digits of 10 Hz), or -1 when one of the
// first four bytes is not two decimal digits.
int32_t CatAnswerFrequency(const uint8_t answer[5]);
