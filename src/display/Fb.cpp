/*
 * Opens the framebuffer device and carries each frame from the background into the draw picture
 * and on to the screen. A frame runs fbSetBackChanged, then the drawing, then fbRealizeChanged;
 * marks in damage move from the drawn side to the unshown side on the way, so both steps can copy
 * just what changed. drawKnown, screenKnown and the background's version say whether those marks
 * can be relied on, and when they cannot, the step copies the whole picture and sets the flag
 * again. Sending to the device happens under presentMutex.
 */
#include "display/Fb.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Works.h"

namespace {

constexpr const char* kDevice = "/dev/fb0";

// Whole bytes per pixel for a colour depth; 15 bits, for example, take 2 bytes. 0 stands for a
// depth not listed here, which fbInit refuses.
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
    // Both offsets go back to 0 so that the visible area starts at the first byte of the mapping,
    // where the pictures' row 0 is sent.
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
    fb->shownPicture.resize(fb->memSize);
    // Damage needs the final sizes to lay out its rows. drawKnown and screenKnown are still false
    // here, so the first frame copies whole whatever the marks say.
    fb->damage.init(fb->memSize, fb->lineSize);
    LogPrintf(log, kLogInfo,
              "Screen Size x: %d, y: %d, Pixel Size %d Line size: %d, Mem size: %d\n", fb->width,
              fb->height, fb->pixelSize, fb->lineSize, fb->memSize);
    return fb;
}

void fbRealize(Framebuffer* fb) {
    if (fb == nullptr) return;
    std::lock_guard lock(fb->presentMutex);
    // Marks go before the bytes are sent: a pixel drawn during the sending is marked again and
    // reaches the screen with a later frame. Clearing afterwards would lose it.
    fb->damage.clearUnshown();
    fb->device->present(fb->draw, fb->memSize);
    fb->screenKnown = false;  // the kept copy of the screen is behind now
}

void fbSetBack(Framebuffer* fb) {
    if (fb == nullptr) return;
    // The version is read before the copy. If the background changes during the copy, its version
    // moves past drawBasis and the next fbSetBackChanged copies whole again.
    const uint64_t version = fb->backVersion.load(std::memory_order_acquire);
    // Marks are dropped before the copy: a pixel drawn meanwhile is marked again.
    fb->damage.clearDrawn();
    // The copy may alter any pixel of the draw picture, so the screen's side has to look at all of
    // it; collectChanged later drops the chunks that turn out the same.
    fb->damage.markAllUnshown();
    std::memcpy(fb->draw, fb->back, fb->memSize);
    fb->drawBasis = version;
    fb->drawKnown = true;
}

void fbSetBackChanged(Framebuffer* fb) {
    if (fb == nullptr) return;
    // The marks record only writes to the draw picture. Once the background has another version
    // than the one last copied, unmarked chunks may be out of date too, and only a whole copy
    // brings them level.
    if (fb->wholeCopies || !fb->drawKnown ||
        fb->backVersion.load(std::memory_order_acquire) != fb->drawBasis) {
        fbSetBack(fb);
        return;
    }
    uint8_t* draw = fb->draw;
    const uint8_t* back = fb->back;
    // takeDrawn also hands these chunks to the unshown side, so a shape drawn last frame and not
    // redrawn now is erased on the screen as well.
    fb->damage.takeDrawn([draw, back](size_t offset, size_t bytes) {
        std::memcpy(draw + offset, back + offset, bytes);
    });
}

namespace {

// The chunks of the marked spans whose bytes differ from what the screen shows, copied into
// the kept copy and gathered as spans to send. Most of what was drawn again is the same, so
// blocks of 16 chunks are compared first and only a differing block chunk by chunk.
void collectChanged(Framebuffer& fb) {
    // With chunks of 64 bytes a block is 1024, so a span of 1100 bytes is compared as 1024 and 76,
    // and a differing tail of 76 as 64 and 12.
    const size_t chunk = fb.damage.chunkBytes();
    const size_t block = chunk * 16;
    uint8_t* shown = fb.shownPicture.data();
    const uint8_t* draw = fb.draw;
    fb.changed.clear();
    auto send = [&fb](size_t at, size_t n) {
        // Chunks arrive in rising order, so looking at the last span is enough to join neighbours:
        // {0, 64} followed by 64 bytes at 64 becomes {0, 128}.
        if (!fb.changed.empty() && fb.changed.back().offset + fb.changed.back().bytes == at) {
            fb.changed.back().bytes += n;
        } else {
            fb.changed.push_back({at, n});
        }
    };
    for (const ScreenSpan& span : fb.spans) {
        const size_t end = span.offset + span.bytes;
        for (size_t blockAt = span.offset; blockAt < end; blockAt += block) {
            const size_t blockEnd = std::min(blockAt + block, end);
            if (std::memcmp(shown + blockAt, draw + blockAt, blockEnd - blockAt) == 0) continue;
            for (size_t at = blockAt; at < blockEnd; at += chunk) {
                const size_t n = std::min(chunk, blockEnd - at);
                if (std::memcmp(shown + at, draw + at, n) == 0) continue;
                // The copy is updated before anything is sent, because fbRealizeChanged sends from
                // it and not from the draw picture, which other threads may be writing.
                std::memcpy(shown + at, draw + at, n);
                send(at, n);
            }
        }
    }
}

}  // namespace

void fbRealizeChanged(Framebuffer* fb) {
    if (fb == nullptr) return;
    if (fb->wholeCopies) {
        fbRealize(fb);
        return;
    }
    std::lock_guard lock(fb->presentMutex);
    // After a whole present or an outside change the kept copy says nothing about the screen. It
    // is refilled and is itself what gets sent, so copy and screen hold the same bytes even if
    // drawing goes on meanwhile.
    if (!fb->screenKnown) {
        fb->damage.clearUnshown();
        std::memcpy(fb->shownPicture.data(), fb->draw, fb->memSize);
        fb->device->present(fb->shownPicture.data(), fb->memSize);
        fb->screenKnown = true;
        return;
    }
    fb->damage.takeUnshown(fb->spans);
    collectChanged(*fb);
    if (fb->changed.empty()) return;
    fb->device->presentSpans(fb->shownPicture.data(), fb->memSize, fb->changed.data(),
                             fb->changed.size());
}

// Turning this on makes fbRealize clear screenKnown at each frame, so the first partial frame
// after turning it off again refills the kept copy.
void fbUseWholeCopies(Framebuffer* fb, bool on) {
    if (fb != nullptr) fb->wholeCopies = on;
}

// Call it after the bytes are written: the release here pairs with the acquire in fbSetBack, so a
// copy that sees the new version also sees the new bytes.
void fbBackChanged(Framebuffer* fb) {
    if (fb != nullptr) fb->backVersion.fetch_add(1, std::memory_order_release);
}

// Dropping both flags sends the next fbSetBackChanged and fbRealizeChanged down their whole-copy
// paths, which set the flags again.
void fbPicturesTouched(Framebuffer* fb) {
    if (fb == nullptr) return;
    fb->drawKnown = false;
    fb->screenKnown = false;
}
