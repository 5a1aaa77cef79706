/*
 * Draws straight lines and rectangle outlines straight into the bytes of the draw picture or the
 * background. The colour is first turned into device bytes by pixelBytes, then pixels are written
 * at byte offsets that are checked against the picture's size, not against its width. Writes to
 * the draw picture are followed by damage marks, writes to the background by one fbBackChanged, so
 * that the next frame copies what was touched.
 */
#include "display/Graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
        // Low byte: the lower three bits of the 6-bit green above the 5-bit blue; the high byte
        // holds red and green's upper three bits. Red 255, green 128, blue 0 gives 0x00, 0xFC, the
        // word 0xFC00.
        px.b[0] = static_cast<uint8_t>(((green >> 2) & 7) << 5 | (blue >> 3));
        px.b[1] = static_cast<uint8_t>((red & 0xF8) | (green >> 5));
        return true;
    }
    return false;
}

inline void put(uint8_t* at, const PixelBytes& px) {
    if (px.size == 4) {
        std::memcpy(at, px.b, 4);
        return;
    }
    for (unsigned i = 0; i < px.size; ++i)
        at[i] = px.b[i];
}

// The marks of a line's pixels in the draw picture: one per run of pixels on a row.
class LineMarks {
  public:
    // A null damage stands for drawing into the background: add then returns at once, no run is
    // ever begun, and flush has nothing to do.
    LineMarks(Damage* damage, const Framebuffer& fb)
        : damage_(damage), width_(fb.width), size_(fb.pixelSize) {}
    ~LineMarks() { flush(); }
    LineMarks(const LineMarks&) = delete;
    LineMarks& operator=(const LineMarks&) = delete;

    // A pixel written at (x, y), at this offset of the picture.
    void add(int x, int y, int64_t offset) {
        if (damage_ == nullptr) return;
        // With x outside the row, y no longer names the row that was written, so the mark is made
        // from the offset itself.
        if (x < 0 || x >= width_) {  // it wrapped onto a neighbouring row
            damage_->markDrawn(offset, offset + size_);
            return;
        }
        const int64_t byte = int64_t{x} * size_;
        // Pixels of one row widen the run whichever way the line travels. A shallow line thus
        // costs one mark per row instead of one per pixel.
        if (y == row_) {
            first_ = std::min(first_, byte);
            last_ = std::max(last_, byte);
            return;
        }
        flush();
        row_ = y;
        first_ = last_ = byte;
    }
    void flush() {
        if (row_ < 0) return;
        // last_ is the first byte of the rightmost pixel, and markRow includes its end, hence
        // size_ - 1 more. Bytes 40 and 48 with 4-byte pixels mark 40 to 51.
        damage_->markRow(static_cast<size_t>(row_), static_cast<size_t>(first_),
                         static_cast<size_t>(last_ + size_ - 1));
        // Leaves no run pending, so the destructor does not mark the same one again after an
        // explicit flush.
        row_ = -1;
    }

  private:
    Damage* damage_;
    int width_;
    int64_t size_;
    int row_ = -1;  // the row of the run being gathered, -1 for none
    int64_t first_ = 0;
    int64_t last_ = 0;
};

}  // namespace

void DrawHorizontalLine(int xStart, int y, int xEnd, uint8_t red, uint8_t green, uint8_t blue,
                        Framebuffer* fb, int toBack) {
    PixelBytes px;
    if (fb == nullptr || !pixelBytes(*fb, red, green, blue, px)) return;
    uint8_t* picture = toBack != 0 ? fb->back : fb->draw;
    // A caller's slip must not write outside the picture: only the pixels whose bytes lie
    // inside it are drawn, and those form one run.
    const int64_t size = fb->pixelSize;
    const int64_t rowStart = int64_t{y} * fb->lineSize;
    const int64_t lastOffset = int64_t{fb->memSize} - size;
    int64_t first = xStart;
    // Moves the start to the first pixel at offset 0 or later. For y = -1 with rows of 3200 bytes
    // and 4-byte pixels, rowStart is -3200 and first becomes 800.
    if (rowStart + first * size < 0) first = -floorDivide(rowStart, size);
    // Tested before the division below, which rounds towards zero: a small negative difference
    // would give 0 and let one pixel past the end through.
    if (lastOffset - rowStart < 0) return;
    const int64_t end = std::min(int64_t{xEnd}, (lastOffset - rowStart) / size + 1);
    if (end <= first) return;
    uint8_t* at = picture + rowStart + first * size;
    uint8_t* const stop = picture + rowStart + end * size;
    if (size == 4) {
        uint32_t word;
        std::memcpy(&word, px.b, 4);
        for (; at < stop; at += 4)
            std::memcpy(at, &word, 4);
    } else {
        for (; at < stop; at += size)
            put(at, px);
    }
    // The background has no marks of its own; its version makes the next frame copy it whole.
    if (toBack != 0) {
        fbBackChanged(fb);
    } else {
        fb->damage.markDrawn(rowStart + first * size, rowStart + end * size);
    }
}

void DrawLine(int x0, int y0, int x1, int y1, uint8_t red, uint8_t green, uint8_t blue,
              Framebuffer* fb, int toBack) {
    // Also keeps the loops below finite: with dx and dy both 0, err would stay at 0 on a 2-byte
    // screen and its inner loop would not end.
    if (x0 == x1 && y0 == y1) return;
    PixelBytes px;
    if (fb == nullptr || !pixelBytes(*fb, red, green, blue, px)) return;
    uint8_t* picture = toBack != 0 ? fb->back : fb->draw;
    // Kept in locals: the picture's bytes could alias the record's fields otherwise.
    const int64_t lineSize = fb->lineSize;
    const int64_t pixelSize = fb->pixelSize;
    const int64_t limit = int64_t{fb->memSize} - pixelSize;
    LineMarks marks(toBack != 0 ? nullptr : &fb->damage, *fb);
    auto plot = [&](int64_t offset, int x, int y) {
        put(picture + offset, px);
        marks.add(x, y, offset);
    };

    const int dx = std::abs(x1 - x0), sx = x1 > x0 ? 1 : -1;
    const int dy = std::abs(y1 - y0), sy = y1 > y0 ? 1 : -1;
    if (dy == 0 && pixelSize == 4) {
        // A level line is one run of its row: the same pixels, clipped as below, at once.
        const int64_t rowStart = int64_t{y0} * lineSize;
        // The ends may come in either order, and the 1 added makes the higher one part of the run.
        int64_t first = std::min(x0, x1), end = int64_t{std::max(x0, x1)} + 1;
        if (rowStart + first * pixelSize < 0) first = -floorDivide(rowStart, pixelSize);
        if (limit - 1 - rowStart < 0) return;
        end = std::min(end, (limit - 1 - rowStart) / pixelSize + 1);
        if (end <= first) return;
        uint32_t word;
        std::memcpy(&word, px.b, 4);
        for (uint8_t* at = picture + rowStart + first * pixelSize;
             at < picture + rowStart + end * pixelSize; at += 4)
            std::memcpy(at, &word, 4);
        if (toBack != 0) {
            fbBackChanged(fb);
        } else {
            fb->damage.markDrawn(rowStart + first * pixelSize, rowStart + end * pixelSize);
        }
        return;
    }
    int x = x0, y = y0;
    if (dy <= dx) {
        // Integer Bresenham: err's sign tells when y must step. From (0,0) to (4,2) err starts at
        // 0 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
        int err = 2 * dy - dx;
        for (int n = 0; n <= dx; ++n) {
            const int64_t offset = y * lineSize + x * pixelSize;
            // Pixels off the picture are skipped one by one while x, y and err go on, so the
            // visible part of a line lies where it would without clipping.
            if (offset >= 0 && offset < limit) plot(offset, x, y);
            while (err >= 0) {
                y += sy;
                err -= 2 * dx;
            }
            x += sx;
            err += 2 * dy;
        }
    } else {
        // The same with the axes swapped: y moves at each step and x follows err, so a steep line
        // has no gaps between rows.
        int err = 2 * dx - dy;
        for (int n = 0; n <= dy; ++n) {
            const int64_t offset = y * lineSize + x * pixelSize;
            if (offset > 0 && offset < limit) plot(offset, x, y);
            while (err >= 0) {
                x += sx;
                err -= 2 * dy;
            }
            y += sy;
            err += 2 * dx;
        }
    }
    marks.flush();
    // Raised once, after the last pixel, so a copy made halfway through the line is followed by
    // another.
    if (toBack != 0) fbBackChanged(fb);
}

void DrawRect(Works& works, int x1, int y1, int x2, int y2, uint8_t red, uint8_t green,
              uint8_t blue) {
    // The vertical sides include both end rows and so supply the corners at x2, which the
    // horizontal sides leave out. When y1 equals y2 the verticals draw nothing and the row ends at
    // x2 - 1.
    DrawLine(x1, y1, x1, y2, red, green, blue, works.fb, 0);
    DrawLine(x2, y1, x2, y2, red, green, blue, works.fb, 0);
    DrawHorizontalLine(x1, y1, x2, red, green, blue, works.fb, 0);
    DrawHorizontalLine(x1, y2, x2, red, green, blue, works.fb, 0);
}
