#include "sim/web/FramePng.h"

#include <png.h>

#include "platform/PixelRgb.h"

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void flushNothing(png_structp) {}

struct Writer {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    ~Writer() { png_destroy_write_struct(&png, &info); }
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

// libpng reports errors by a long jump: nothing with a destructor lives in this frame.
bool encode(Writer& w, std::string* out, uint32_t width, uint32_t height, png_bytep* rows) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, out, append, flushNothing);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The panel is mostly flat colour: the previous pixel predicts the next one well, and
    // the fastest deflate level keeps a frame within a few milliseconds.
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(w.png, 1);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, w.info);
    return true;
}

}  // namespace

bool EncodeFramePng(const std::vector<uint8_t>& memory, const ScreenInfo& info, std::string& png) {
    const uint32_t width = info.xres, height = info.yres;
    const uint32_t bytesPerPixel = (info.bitsPerPixel + 7) / 8;
    const size_t pixels = size_t{width} * height;
    if (pixels == 0 || bytesPerPixel == 0 || memory.size() < pixels * bytesPerPixel) return false;
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t i = 0; i < pixels; ++i)
        PixelRgb(&memory[i * bytesPerPixel], bytesPerPixel, &rgb[i * 3]);
    std::vector<png_bytep> rows(height);
    for (uint32_t r = 0; r < height; ++r)
        rows[r] = &rgb[size_t{r} * width * 3];
    Writer writer;
    if (writer.info == nullptr) return false;
    png.clear();
    return encode(writer, &png, width, height, rows.data());
}
