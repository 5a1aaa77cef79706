/*
 * Keeps a screen's picture in memory, where devices from VirtualScreen::open write it and other
 * threads read it back as bytes, as a PNG or as a change count. All state sits in the
 * VirtualScreen under its mutex; a device holds just a reference, so the screen must outlive it.
 * map has to come before presenting, because it sizes the memory that pictures are copied into. A
 * presented picture that alters at least one byte raises the count and wakes waitForChange.
 */
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/PixelRgb.h"
#include "platform/Screen.h"
#include "platform/UniqueFd.h"

class VirtualScreenDevice : public ScreenDevice {
  public:
    explicit VirtualScreenDevice(VirtualScreen& screen) : screen_(screen) {}

    bool readInfo(ScreenInfo& info) override {
        std::lock_guard lock(screen_.mutex_);
        if (screen_.fail_ == VirtualScreen::Fail::readInfo) return false;
        info = screen_.info_;
        return true;
    }

    bool writeInfo(const ScreenInfo& info) override {
        std::lock_guard lock(screen_.mutex_);
        if (screen_.fail_ == VirtualScreen::Fail::writeInfo) return false;
        // Only the panning offsets are taken over; size and depth stay as constructed.
        screen_.info_.xoffset = info.xoffset;
        screen_.info_.yoffset = info.yoffset;
        return true;
    }

    uint8_t* map(size_t bytes) override {
        std::lock_guard lock(screen_.mutex_);
        if (screen_.fail_ == VirtualScreen::Fail::map) return nullptr;
        // Blanks the picture and may move the memory, so a pointer from an earlier map is no
        // longer valid.
        screen_.memory_.assign(bytes, 0);
        return screen_.memory_.data();
    }

    void present(const uint8_t* picture, size_t bytes) override {
        const ScreenSpan whole{0, bytes};
        presentSpans(picture, bytes, &whole, 1);
    }

    // A presented picture counts as one change however many spans of it differ.
    void presentSpans(const uint8_t* picture, size_t bytes, const ScreenSpan* spans,
                      size_t count) override {
        std::lock_guard lock(screen_.mutex_);
        // Spans are cut to what both the picture and the mapped memory hold. With a limit of 100,
        // a span of 20 bytes at offset 90 copies 10, and one at offset 100 is skipped. Subtracting
        // the offset from the limit avoids a sum that could overflow.
        const size_t limit = std::min(bytes, screen_.memory_.size());
        bool changed = false;
        for (size_t i = 0; i < count; ++i) {
            if (spans[i].offset >= limit) continue;
            const size_t n = std::min(spans[i].bytes, limit - spans[i].offset);
            uint8_t* to = screen_.memory_.data() + spans[i].offset;
            const uint8_t* from = picture + spans[i].offset;
            // Equal bytes do not count, so presenting the same picture again wakes nobody.
            if (std::memcmp(to, from, n) == 0) continue;
            std::memcpy(to, from, n);
            changed = true;
        }
        if (!changed) return;
        ++screen_.changes_;
        screen_.changed_.notify_all();
    }

  private:
    VirtualScreen& screen_;
};

VirtualScreen::VirtualScreen(uint32_t width, uint32_t height, uint32_t bits) {
    info_.xres = width;
    info_.yres = height;
    info_.bitsPerPixel = bits;
    // A real device may come up panned; the engine must set the offsets back to 0.
    info_.xoffset = 1;
    info_.yoffset = 1;
}

std::unique_ptr<ScreenDevice> VirtualScreen::open(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (fail_ == Fail::open) return nullptr;
    openedPath_ = path;
    return std::make_unique<VirtualScreenDevice>(*this);
}

std::string VirtualScreen::openedPath() const {
    std::lock_guard lock(mutex_);
    return openedPath_;
}

ScreenInfo VirtualScreen::info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

uint64_t VirtualScreen::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

uint64_t VirtualScreen::waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a change made between the caller's last look and
    // this call returns at once. After a timeout the result still equals seen.
    changed_.wait_for(lock, timeout, [&] { return changes_ != seen; });
    return changes_;
}

std::vector<uint8_t> VirtualScreen::pixels() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    // The pointer is the string that encode gave to png_set_write_fn.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Passed because libpng's default flush would treat the string pointer as a FILE*.
void flushNothing(png_structp) {}

// Temporary file and rename, so a reader never sees half a picture; no flush to the disk.
bool replaceQuickly(const std::string& path, const std::string& content) {
    const std::string temporary = DurableTemporaryName(path);
    {
        UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.valid()) return false;
        size_t written = 0;
        while (written < content.size()) {
            const ssize_t n =
                ::write(file.get(), content.data() + written, content.size() - written);
            // Interrupted before anything was written: try the same bytes again. A short write
            // moves on by what was taken.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                file.reset();
                ::unlink(temporary.c_str());
                return false;
            }
            written += static_cast<size_t>(n);
        }
    }
    // The block above has closed the file by now, so the complete content is in place before the
    // name changes over.
    if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

// Owns both libpng structures. info stays null when either creation fails, so checking info alone
// is enough before encoding.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriter() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png != nullptr) info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

// libpng reports errors by a long jump; nothing with a destructor lives in this frame.
bool encode(PngWriter& writer, std::string* out, uint32_t width, uint32_t height, png_bytep* rows,
            bool fast) {
    // An error in the calls below jumps back here with a nonzero value and ends in false. The
    // writer and the string belong to savePng, which destroys them in the usual way.
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_set_write_fn(writer.png, out, appendToString, flushNothing);
    png_set_IHDR(writer.png, writer.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The lowest compression above none: a larger picture, but sooner.
    if (fast) png_set_compression_level(writer.png, 1);
    png_write_info(writer.png, writer.info);
    png_write_image(writer.png, rows);
    png_write_end(writer.png, writer.info);
    return true;
}

}  // namespace

bool VirtualScreen::savePng(const std::string& path, bool preview) const {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    {
        // The lock covers only the copy to RGBA; the slow encoding and file writing run without it
        // and do not hold up presenting.
        std::lock_guard lock(mutex_);
        width = info_.xres;
        height = info_.yres;
        // Rounded up to whole bytes: 15 and 16 bits both give 2.
        const uint32_t bytesPerPixel = (info_.bitsPerPixel + 7) / 8;
        // Also refuses a screen that was never mapped, whose memory is empty. size_t{width} keeps
        // the product from wrapping at 32 bits.
        if (width == 0 || height == 0 || bytesPerPixel == 0 ||
            memory_.size() < size_t{width} * height * bytesPerPixel) {
            return false;
        }
        rgba.resize(size_t{width} * height * 4);
        for (size_t i = 0; i < size_t{width} * height; ++i) {
            PixelRgb(&memory_[i * bytesPerPixel], bytesPerPixel, &rgba[i * 4]);
            // Full alpha, so the picture is opaque.
            rgba[i * 4 + 3] = 255;
        }
    }
    // The rows point into rgba, which must not be resized until encode is done.
    std::vector<png_bytep> rows(height);
    for (uint32_t r = 0; r < height; ++r)
        rows[r] = &rgba[size_t{r} * width * 4];
    PngWriter writer;
    if (writer.info == nullptr) return false;
    std::string encoded;
    if (!encode(writer, &encoded, width, height, rows.data(), preview)) return false;
    return preview ? replaceQuickly(path, encoded) : ReplaceFileDurably(path, encoded);
}
