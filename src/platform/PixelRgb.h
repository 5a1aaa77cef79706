#pragma once

#include <cstdint>

// Red, green and blue of the pixel at a byte of screen memory, by the device's layout: 32 bits
// with blue first, 16 bits as 5-6-5, anything else one grey byte. Inline, so that a picture
// encoder's pixel loop keeps it.
inline void PixelRgb(const uint8_t* pixel, uint32_t bytesPerPixel, uint8_t* rgb) {
    if (bytesPerPixel == 4) {
        rgb[0] = pixel[2];
        rgb[1] = pixel[1];
        rgb[2] = pixel[0];
    } else if (bytesPerPixel == 2) {
        const unsigned value = pixel[0] | pixel[1] << 8;
        rgb[0] = static_cast<uint8_t>((value >> 11 & 0x1F) * 255 / 31);
        rgb[1] = static_cast<uint8_t>((value >> 5 & 0x3F) * 255 / 63);
        rgb[2] = static_cast<uint8_t>((value & 0x1F) * 255 / 31);
    } else {
        rgb[0] = rgb[1] = rgb[2] = pixel[0];
    }
}
