#pragma once

#include <cstddef>
#include <cstdint>

struct Works;

// Screen pictures as baseline JPEG: 2x2 chroma subsampling, quality fbJpegQuality.
// Encodes the draw picture into destination; size holds its capacity on the way in and the
// JPEG's length on the way out. False when encoding fails or the JPEG does not fit.
bool Compress(Works& works, uint8_t* destination, unsigned& size);
// Decodes a JPEG into the draw picture, copying at most the picture's bytes; false (draw
// unchanged) when it cannot be decoded.
bool Uncompress(Works& works, const uint8_t* jpeg, size_t length);
