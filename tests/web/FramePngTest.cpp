/*
 * Encodes screen memory with EncodeFramePng, decodes the result with libpng and compares the
 * pixels, so the checks hold whatever compression or filters the encoder uses. Memory too small
 * for the screen must be refused.
 */
#include "sim/web/FramePng.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// The picture as a browser decodes it: 8-bit RGB, row after row.
std::vector<uint8_t> decodeRgb(const std::string& png, uint32_t& width, uint32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader needs a cleared structure with its version set before the first
    // call. A failure returns an empty vector and leaves width and height as the caller set them.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    // Chosen after the header is read and before the size is taken, because PNG_IMAGE_SIZE depends
    // on the format.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return rgb;
}

TEST(FramePng, EveryPixelOfAThirtyTwoBitScreenComesOutAsTheUnitShowsIt) {
    ScreenInfo info;
    info.xres = 5;
    info.yres = 3;
    info.bitsPerPixel = 32;
    std::vector<uint8_t> memory(5 * 3 * 4);
    // The channels keep to separate ranges, blue 0 to 42, green 100 to 114 and red 152 to 250, so
    // swapped channels cannot pass, and each pixel has its own values.
    for (size_t i = 0; i < 15; ++i) {
        memory[i * 4 + 0] = static_cast<uint8_t>(i * 3);        // blue
        memory[i * 4 + 1] = static_cast<uint8_t>(100 + i);      // green
        memory[i * 4 + 2] = static_cast<uint8_t>(250 - i * 7);  // red
        memory[i * 4 + 3] = 0x5A;                               // unused by the panel
    }
    std::string png;
    ASSERT_TRUE(EncodeFramePng(memory, info, png));
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = decodeRgb(png, width, height);
    ASSERT_EQ(width, 5u);
    ASSERT_EQ(height, 3u);
    for (size_t i = 0; i < 15; ++i) {
        // Memory holds blue, green, red and the PNG red, green, blue, hence the crossed indexes 0
        // and 2.
        EXPECT_EQ(rgb[i * 3 + 0], memory[i * 4 + 2]) << i;
        EXPECT_EQ(rgb[i * 3 + 1], memory[i * 4 + 1]) << i;
        EXPECT_EQ(rgb[i * 3 + 2], memory[i * 4 + 0]) << i;
    }
}

TEST(FramePng, ASixteenBitScreenIsWidenedToFullRange) {
    ScreenInfo info;
    info.xres = 2;
    info.yres = 1;
    info.bitsPerPixel = 16;
    // White, then pure green (RGB 565, least significant byte first).
    const std::vector<uint8_t> memory = {0xFF, 0xFF, 0xE0, 0x07};
    std::string png;
    ASSERT_TRUE(EncodeFramePng(memory, info, png));
    uint32_t width = 0, height = 0;
    EXPECT_EQ(decodeRgb(png, width, height), (std::vector<uint8_t>{255, 255, 255, 0, 255, 0}));
}

TEST(FramePng, RefusesMemorySmallerThanTheScreen) {
    ScreenInfo info;
    info.xres = 800;
    info.yres = 480;
    info.bitsPerPixel = 32;
    std::string png = "old";
    // One byte short of the 1,536,000 that the screen needs.
    EXPECT_FALSE(EncodeFramePng(std::vector<uint8_t>(800 * 480 * 4 - 1), info, png));
    EXPECT_FALSE(EncodeFramePng({}, ScreenInfo{}, png));  // nothing mapped yet
}

}  // namespace
