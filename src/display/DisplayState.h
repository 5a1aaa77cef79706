#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/LockedText.h"
#include "display/DecodedPictures.h"

struct Framebuffer;

// Fields of the display engine: the framebuffer and the picture to load.
struct DisplayState {
    Framebuffer* fb = nullptr;
    std::shared_ptr<Framebuffer> fbOwner;  // keeps fb for the life of the record
    LockedText<16> imageName;
    std::atomic<int32_t> imageX{0};
    std::atomic<int32_t> imageY{0};
    DecodedPictures pictures;  // what getPng decoded, by file
    // Held by whoever changes the pictures: the refresh for each whole frame, and another
    // thread that changes the screen (a key), so that such a change falls between two frames.
    // Never held while waiting for anything but this lock.
    std::mutex drawMut;
};
