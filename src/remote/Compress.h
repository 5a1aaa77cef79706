#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Works;

// Screen pictures as baseline JPEG: 2x2 chroma subsampling, quality fbJpegQuality.
// Encodes the draw picture into destination; size holds its capacity on the way in and the
// JPEG's length on the way out. False when encoding fails or the JPEG does not fit.
bool Compress(Works& works, uint8_t* destination, unsigned& size);
// Decodes a JPEG of at most maxWidth x maxHeight into picture (four bytes a pixel, rows of
// width pixels); false when it is larger or cannot be decoded. Touches no station state.
bool DecodeScreen(const uint8_t* jpeg, size_t length, int maxWidth, int maxHeight,
                  std::vector<uint8_t>& picture);
// Decodes a JPEG no larger than the screen into the draw picture, copying at most the picture's
// bytes; false (draw unchanged) when it cannot be decoded.
bool Uncompress(Works& works, const uint8_t* jpeg, size_t length);
