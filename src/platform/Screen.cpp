/*
 * Opens a Linux framebuffer and copies finished pictures into its shared memory mapping. The
 * device object owns the descriptor and the mapping. Callers read the screen information before
 * writing it back, and map the memory before presenting, since presenting without a mapping does
 * nothing.
 */
#include "platform/Screen.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <cstring>

#include "platform/UniqueFd.h"

namespace {

class FramebufferDevice : public ScreenDevice {
  public:
    explicit FramebufferDevice(UniqueFd fd) : fd_(std::move(fd)) {}
    ~FramebufferDevice() override {
        // Runs before fd_ is destroyed, so the memory is unmapped first and the descriptor closed
        // after it.
        if (mapping_ != nullptr) ::munmap(mapping_, mappedBytes_);
    }
    FramebufferDevice(const FramebufferDevice&) = delete;
    FramebufferDevice& operator=(const FramebufferDevice&) = delete;

    bool readInfo(ScreenInfo& info) override {
        if (::ioctl(fd_.get(), FBIOGET_VSCREENINFO, &var_) != 0) return false;
        info.xres = var_.xres;
        info.yres = var_.yres;
        info.bitsPerPixel = var_.bits_per_pixel;
        info.xoffset = var_.xoffset;
        info.yoffset = var_.yoffset;
        return true;
    }

    // Writes back what was read, with the fields the engine may change.
    bool writeInfo(const ScreenInfo& info) override {
        // Only the panning offsets are taken from info; changes to its size or depth are ignored.
        // The rest of var_ comes from the last readInfo, without which zeros would be sent to the
        // driver.
        var_.xoffset = info.xoffset;
        var_.yoffset = info.yoffset;
        return ::ioctl(fd_.get(), FBIOPUT_VSCREENINFO, &var_) == 0;
    }

    uint8_t* map(size_t bytes) override {
        // The first mapping is kept for the object's life, so a later call gets it back whatever
        // size it asks for. A failed attempt leaves mapping_ null and can be repeated.
        if (mapping_ != nullptr) return static_cast<uint8_t*>(mapping_);
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0);
        if (memory == MAP_FAILED) return nullptr;
        mapping_ = memory;
        mappedBytes_ = bytes;
        return static_cast<uint8_t*>(mapping_);
    }

    void present(const uint8_t* picture, size_t bytes) override {
        if (mapping_ == nullptr) return;
        std::memcpy(mapping_, picture, bytes < mappedBytes_ ? bytes : mappedBytes_);
    }

    void presentSpans(const uint8_t* picture, size_t bytes, const ScreenSpan* spans,
                      size_t count) override {
        if (mapping_ == nullptr) return;
        // Neither the picture nor the mapping may be overrun, so the smaller of the two sizes
        // bounds each span.
        const size_t limit = bytes < mappedBytes_ ? bytes : mappedBytes_;
        for (size_t i = 0; i < count; ++i) {
            const ScreenSpan& span = spans[i];
            if (span.offset >= limit) continue;
            // With a limit of 1000, a span of 200 bytes at 900 is cut to 100. The subtraction
            // cannot wrap, because offsets at or past the limit were skipped above.
            const size_t n = span.bytes < limit - span.offset ? span.bytes : limit - span.offset;
            std::memcpy(static_cast<uint8_t*>(mapping_) + span.offset, picture + span.offset, n);
        }
    }

  private:
    UniqueFd fd_;
    fb_var_screeninfo var_{};
    void* mapping_ = nullptr;
    size_t mappedBytes_ = 0;
};

}  // namespace

std::unique_ptr<ScreenDevice> FramebufferScreen::open(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid()) return nullptr;
    return std::make_unique<FramebufferDevice>(std::move(fd));
}
