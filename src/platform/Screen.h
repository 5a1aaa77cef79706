#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The part of a framebuffer's variable screen information the display engine uses.
struct ScreenInfo {
    uint32_t xres = 0;
    uint32_t yres = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t xoffset = 0;
    uint32_t yoffset = 0;
};

// Bytes [offset, offset + bytes) of a picture.
struct ScreenSpan {
    size_t offset = 0;
    size_t bytes = 0;
};

// One opened framebuffer device. The mapping and the descriptor live as long as the object.
class ScreenDevice {
  public:
    virtual ~ScreenDevice() = default;
    virtual bool readInfo(ScreenInfo& info) = 0;
    virtual bool writeInfo(const ScreenInfo& info) = 0;
    // Maps bytes of the device shared and read/write; nullptr on failure.
    virtual uint8_t* map(size_t bytes) = 0;
    // Makes a whole picture visible: copies it into the mapping.
    virtual void present(const uint8_t* picture, size_t bytes) = 0;
    // Makes the changed parts of a picture visible: copies each span of it into the mapping
    // at the same offset. A device that cannot copy parts copies the whole picture.
    virtual void presentSpans(const uint8_t* picture, size_t bytes, const ScreenSpan* spans,
                              size_t count) {
        (void)spans;
        (void)count;
        present(picture, bytes);
    }
};

// The screen service: opens the framebuffer device at a path.
class Screen {
  public:
    virtual ~Screen() = default;
    // nullptr when the device cannot be opened read/write.
    virtual std::unique_ptr<ScreenDevice> open(const std::string& path) = 0;
};

// Production: the Linux framebuffer with its ioctls and a shared mapping.
class FramebufferScreen : public Screen {
  public:
    std::unique_ptr<ScreenDevice> open(const std::string& path) override;
};

// Tests and the simulator: a screen in memory, by default 800 x 480 at 32 bits per pixel. A
// test can make one step of the device fail. What was presented can be read back or saved
// as a PNG file.
class VirtualScreen : public Screen {
  public:
    enum class Fail { none, open, readInfo, writeInfo, map };

    explicit VirtualScreen(uint32_t width = 800, uint32_t height = 480, uint32_t bits = 32);

    std::unique_ptr<ScreenDevice> open(const std::string& path) override;

    void failAt(Fail step) { fail_ = step; }
    // The path last opened, and the panning offsets last written.
    std::string openedPath() const;
    ScreenInfo info() const;
    // A copy of the screen memory as last presented.
    std::vector<uint8_t> pixels() const;
    // Writes the screen as an 8-bit RGBA PNG, replacing the file only when complete. A preview
    // need not survive a power cut nor be small: it is compressed quickly and not flushed to
    // the disk.
    bool savePng(const std::string& path, bool preview = false) const;
    // Grows each time a presented picture differs from the one before it.
    uint64_t changes() const;
    // Waits until changes() differs from seen, at most timeout; returns changes() then.
    uint64_t waitForChange(uint64_t seen, std::chrono::milliseconds timeout) const;

  private:
    friend class VirtualScreenDevice;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ScreenInfo info_;
    Fail fail_ = Fail::none;
    std::string openedPath_;
    std::vector<uint8_t> memory_;
    uint64_t changes_ = 0;
};
