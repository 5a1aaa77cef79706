#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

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
};
