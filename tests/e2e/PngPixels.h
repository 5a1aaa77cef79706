/*
 * Loads a whole PNG through libpng's simplified API, so that a test can look at single pixels by
 * their coordinates.
 */
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// A PNG file read back as 8-bit RGBA rows; empty when it is no PNG.
struct PngPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    static PngPixels read(const std::string& path) {
        PngPixels picture;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
        // The format goes in before the size is taken: PNG_IMAGE_SIZE works from it, here four
        // bytes a pixel.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
            png_image_free(&image);
            return picture;
        }
        picture.width = image.width;
        picture.height = image.height;
        picture.rgba = std::move(rgba);
        return picture;
    }
    // Points at the pixel's four bytes, R first; x must be below width and y below height.
    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};
