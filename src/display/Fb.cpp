#include "display/Fb.h"

#include <cstring>
#include <new>

#include "core/Works.h"

namespace {

constexpr const char* kDevice = "/dev/fb0";

unsigned bytesPerPixel(uint32_t bits) {
    switch (bits) {
        case 4:
        case 8:
            return 1;
        case 5:
        case 15:
        case 16:
            return 2;
        case 24:
            return 3;
        case 32:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<Framebuffer> fbInit(Works& works) {
    Log& log = *works.sys.log;
    // The text console's cursor would blink through the panel.
    works.sys.shell->run("/bin/echo -e -n '\x1b[?25l' > /dev/tty0");

    std::unique_ptr<Framebuffer> fb(new (std::nothrow) Framebuffer);
    if (!fb) {
        LogPrintf(log, kLogError, "Unable to allocate framebuffer structure");
        return nullptr;
    }
    if (works.sys.screen) fb->device = works.sys.screen->open(works.sys.paths.of(kDevice));
    if (!fb->device) {
        LogPrintf(log, kLogError, "Unable to read framebuffer device: %s\n", kDevice);
        return nullptr;
    }
    ScreenInfo info;
    if (!fb->device->readInfo(info)) {
        LogPrintf(log, kLogError, "Unable to read screen info.\n");
        LogPrintf(log, kLogError, "Do you have read+write privilages to %s?\n", kDevice);
        return nullptr;
    }
    info.xoffset = 0;
    info.yoffset = 0;
    if (!fb->device->writeInfo(info)) {
        LogPrintf(log, kLogError, "Unable to change screen data\n");
        LogPrintf(log, kLogError, "Do you have write privilages to %s?\n", kDevice);
        LogPrintf(log, kLogError, "Does your video card support double buffering?\n");
        return nullptr;
    }
    fb->pixelSize = bytesPerPixel(info.bitsPerPixel);
    if (fb->pixelSize == 0) {
        LogPrintf(log, kLogError, "Unknown pixel format");
        return nullptr;
    }
    LogPrintf(log, kLogInfo, "Pixel size =%d", fb->pixelSize);

    fb->width = static_cast<int>(info.xres);
    fb->height = static_cast<int>(info.yres);
    fb->memSize = info.xres * info.yres * info.bitsPerPixel / 8;
    fb->lineSize = info.xres * fb->pixelSize;
    fb->screen = fb->device->map(fb->memSize);
    if (fb->screen == nullptr) {
        LogPrintf(log, kLogError, "Unable to map shared memory\n");
        LogPrintf(log, kLogError,
                  "Make sure, that you have compiled shared memory support into your kernel.\n");
        return nullptr;
    }
    fb->drawPicture.resize(fb->memSize);
    fb->backPicture.resize(fb->memSize);
    fb->draw = fb->drawPicture.data();
    fb->back = fb->backPicture.data();
    LogPrintf(log, kLogInfo,
              "Screen Size x: %d, y: %d, Pixel Size %d Line size: %d, Mem size: %d\n", fb->width,
              fb->height, fb->pixelSize, fb->lineSize, fb->memSize);
    return fb;
}

void fbRealize(Framebuffer* fb) {
    if (fb == nullptr) return;
    fb->device->present(fb->draw, fb->memSize);
}

void fbSetBack(Framebuffer* fb) {
    if (fb == nullptr) return;
    std::memcpy(fb->draw, fb->back, fb->memSize);
}
