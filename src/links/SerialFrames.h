#pragma once

#include <cstdint>

#include "links/TrxParams.h"

// Pure decoders of the transceiver's frames: no port, no lock, no log.

constexpr int kSerialBodyMax = 2000;  // a length at or above it is cut to kSerialBodyMax - 1
constexpr int kSpectrumBins = 1024;
constexpr int kSpectrumHead = 170;  // bins of a spectrum body that are not forwarded
constexpr int kFftFirstByte = 85;
constexpr int kFftLastByte = 938;

// The four length digits of a frame, least significant first, each 0x30 plus its value.
// Returns the decoded value (0 to 0xFFFF); text gets the four hex characters, most
// significant first, for the length message.
int DecodeFrameLength(const uint8_t digits[4], char text[5]);

// Decodes a parameter body of length bytes into params (group guards and level rule included).
// isFirst zeroes the whole record first.
void DecodeParameterBody(TrxParams& params, const uint8_t* body, int length, bool isFirst);

// The first bin of the rotated window for the record's mode, shift and offset, always inside
// the 1024 bins; kSpectrumBins means no rotation.
int SpectrumStart(int32_t mode, int32_t shiftHz, int32_t offsetHz);
// out gets the 1024 bins of body (at least 1024 bytes) from start on, wrapping round.
void RotateSpectrum(const uint8_t* body, int start, uint8_t out[kSpectrumBins]);

// Bytes kFftFirstByte..kFftLastByte of a spectrum (dB + 192) as dB; values the spectrum does not
// reach get the floor (-192 dB).
void SpectrumToDb(const uint8_t* bytes, int total, float out[854]);
