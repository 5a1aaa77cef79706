#include "display/Graph.h"

#include <cstdlib>

#include "core/Works.h"
#include "display/Fb.h"

namespace {

// The colour's bytes in the device's own layout; false when lines cannot be drawn on it.
struct PixelBytes {
    uint8_t b[4] = {};
    unsigned size = 0;
};

bool pixelBytes(const Framebuffer& fb, uint8_t red, uint8_t green, uint8_t blue, PixelBytes& px) {
    px.size = fb.pixelSize;
    if (fb.pixelSize == 4) {
        px.b[0] = blue;
        px.b[1] = green;
        px.b[2] = red;
        px.b[3] = 0;
        return true;
    }
    if (fb.pixelSize == 2) {  // RGB565, little-endian
        px.b[0] = static_cast<uint8_t>(((green >> 2) & 7) << 5 | (blue >> 3));
        px.b[1] = static_cast<uint8_t>((red & 0xF8) | (green >> 5));
        return true;
    }
    return false;
}

inline void put(uint8_t* at, const PixelBytes& px) {
    for (unsigned i = 0; i < px.size; ++i)
        at[i] = px.b[i];
}

}  // namespace

void DrawHorizontalLine(int xStart, int y, int xEnd, uint8_t red, uint8_t green, uint8_t blue,
                        Framebuffer* fb, int toBack) {
    PixelBytes px;
    if (fb == nullptr || !pixelBytes(*fb, red, green, blue, px)) return;
    uint8_t* picture = toBack != 0 ? fb->back : fb->draw;
    for (int x = xStart; x < xEnd; ++x) {
        const int64_t offset = int64_t{y} * fb->lineSize + int64_t{x} * fb->pixelSize;
        // A caller's slip must not write outside the picture.
        if (offset < 0 || offset + fb->pixelSize > fb->memSize) continue;
        put(picture + offset, px);
    }
}

void DrawLine(int x0, int y0, int x1, int y1, uint8_t red, uint8_t green, uint8_t blue,
              Framebuffer* fb, int toBack) {
    if (x0 == x1 && y0 == y1) return;
    PixelBytes px;
    if (fb == nullptr || !pixelBytes(*fb, red, green, blue, px)) return;
    uint8_t* picture = toBack != 0 ? fb->back : fb->draw;
    const int64_t limit = int64_t{fb->memSize} - fb->pixelSize;

    const int dx = std::abs(x1 - x0), sx = x1 > x0 ? 1 : -1;
    const int dy = std::abs(y1 - y0), sy = y1 > y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dy <= dx) {
        int err = 2 * dy - dx;
        for (int n = 0; n <= dx; ++n) {
            const int64_t offset = int64_t{y} * fb->lineSize + int64_t{x} * fb->pixelSize;
            if (offset >= 0 && offset < limit) put(picture + offset, px);
            while (err >= 0) {
                y += sy;
                err -= 2 * dx;
            }
            x += sx;
            err += 2 * dy;
        }
    } else {
        int err = 2 * dx - dy;
        for (int n = 0; n <= dy; ++n) {
            const int64_t offset = int64_t{y} * fb->lineSize + int64_t{x} * fb->pixelSize;
            if (offset > 0 && offset < limit) put(picture + offset, px);
            while (err >= 0) {
                x += sx;
                err -= 2 * dy;
            }
            y += sy;
            err += 2 * dx;
        }
    }
}

void DrawRect(Works& works, int x1, int y1, int x2, int y2, uint8_t red, uint8_t green,
              uint8_t blue) {
    DrawLine(x1, y1, x1, y2, red, green, blue, works.fb, 0);
    DrawLine(x2, y1, x2, y2, red, green, blue, works.fb, 0);
    DrawHorizontalLine(x1, y1, x2, red, green, blue, works.fb, 0);
    DrawHorizontalLine(x1, y2, x2, red, green, blue, works.fb, 0);
}
