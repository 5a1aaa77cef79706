#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Screen.h"

struct Works;

// The panel's framebuffer: the mapped device memory and two off-screen pictures of the same
// layout (row-major, row r at r * lineSize, pixel x of a row at x * pixelSize).
struct Framebuffer {
    int width = 0;
    int height = 0;
    unsigned memSize = 0;
    unsigned lineSize = 0;
    unsigned pixelSize = 0;
    uint8_t* screen = nullptr;
    uint8_t* draw = nullptr;
    uint8_t* back = nullptr;

    // Owners of the three pictures above.
    std::unique_ptr<ScreenDevice> device;
    std::vector<uint8_t> drawPicture;
    std::vector<uint8_t> backPicture;
};

// Opens /dev/fb0, maps it and makes the two off-screen pictures. Every failure is logged at
// error level with its reason; the result is then empty.
std::unique_ptr<Framebuffer> fbInit(Works& works);

// Shows the draw picture: copies it to the device at once.
void fbRealize(Framebuffer* fb);
// Restarts the draw picture from the background.
void fbSetBack(Framebuffer* fb);
