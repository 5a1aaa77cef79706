#include "remote/Compress.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Works.h"
#include "display/Fb.h"

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFreer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The panel's pixels are blue, green, red and an unused byte.
constexpr int kPixelFormat = TJPF_BGRX;

}  // namespace

bool Compress(Works& works, uint8_t* destination, unsigned& size) {
    const Framebuffer* fb = works.fb;
    if (fb == nullptr || fb->draw == nullptr || fb->pixelSize != 4) return false;
    Handle handle(tjInitCompress());
    if (!handle) return false;
    unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    const int quality = std::clamp(works.fbJpegQuality.load(), 1, 100);
    const int rc = tjCompress2(handle.get(), fb->draw, fb->width, static_cast<int>(fb->lineSize),
                               fb->height, kPixelFormat, &jpeg, &length, TJSAMP_420, quality, 0);
    std::unique_ptr<unsigned char, BufferFreer> owned(jpeg);
    if (rc != 0 || length > size) return false;
    std::memcpy(destination, jpeg, length);
    size = static_cast<unsigned>(length);
    return true;
}

bool DecodeScreen(const uint8_t* jpeg, size_t length, int maxWidth, int maxHeight,
                  std::vector<uint8_t>& picture) {
    if (length == 0) return false;
    Handle handle(tjInitDecompress());
    if (!handle) return false;
    int width = 0, height = 0, subsampling = 0, colours = 0;
    auto* data = const_cast<unsigned char*>(jpeg);
    // The header alone says how large the picture is: a screen larger than the panel is
    // refused before anything is allocated for it.
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(length), &width, &height,
                            &subsampling, &colours) != 0 ||
        width <= 0 || height <= 0 || width > maxWidth || height > maxHeight) {
        return false;
    }
    picture.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return tjDecompress2(handle.get(), data, static_cast<unsigned long>(length), picture.data(),
                         width, width * 4, height, kPixelFormat, 0) == 0;
}

bool Uncompress(Works& works, const uint8_t* jpeg, size_t length) {
    Framebuffer* fb = works.fb;
    if (fb == nullptr || fb->draw == nullptr) return false;
    std::vector<uint8_t> picture;
    if (!DecodeScreen(jpeg, length, fb->width, fb->height, picture)) return false;
    // A picture of another size than the screen is copied as far as both reach.
    std::memcpy(fb->draw, picture.data(), std::min<size_t>(picture.size(), fb->memSize));
    return true;
}
