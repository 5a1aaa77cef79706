#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "display/Damage.h"
#include "platform/Screen.h"

struct Works;

// a / b rounded down, for b > 0: where a pixel lies left of or above the picture.
inline int64_t floorDivide(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

// The panel's framebuffer: the mapped device memory and two off-screen pictures of the same
// layout (row-major, row r at r * lineSize, pixel x of a row at x * pixelSize).
struct Framebuffer {
    int width = 0;
    int height = 0;
    unsigned memSize = 0;
    unsigned lineSize = 0;
    unsigned pixelSize = 0;
    uint8_t* screen = nullptr;
    uint8_t* draw = nullptr;
    uint8_t* back = nullptr;

    // Owners of the three pictures above.
    std::unique_ptr<ScreenDevice> device;
    std::vector<uint8_t> drawPicture;
    std::vector<uint8_t> backPicture;

    // What the drawing changed, for the frames that copy only that (fbSetBackChanged,
    // fbRealizeChanged). The background's version grows after every change to it; the draw
    // picture is known to equal the background of drawBasis outside the marks, and the screen
    // to equal the draw picture outside its marks, only while the flags say so.
    Damage damage;
    std::atomic<uint64_t> backVersion{0};
    std::atomic<uint64_t> drawBasis{0};
    std::atomic<bool> drawKnown{false};
    std::atomic<bool> screenKnown{false};
    std::atomic<bool> wholeCopies{false};
    // What the screen shows, kept in memory so that a chunk drawn again the same is not sent
    // again (the device's memory is slow to write and slower to read). The screen gets the
    // copy's bytes, under the lock, so the two stay equal while screenKnown holds.
    std::vector<uint8_t> shownPicture;
    std::mutex presentMutex;
    std::vector<ScreenSpan> spans;    // scratch of fbRealizeChanged, under the lock
    std::vector<ScreenSpan> changed;  // the same
};

// Opens /dev/fb0, maps it and makes the two off-screen pictures. Every failure is logged at
// error level with its reason; the result is then empty.
std::unique_ptr<Framebuffer> fbInit(Works& works);

// Shows the draw picture: copies it to the device at once.
void fbRealize(Framebuffer* fb);
// Restarts the draw picture from the background.
void fbSetBack(Framebuffer* fb);

// The same two steps for a frame that redraws only part of the picture: they copy only what
// was drawn since (and, after the background changed, the whole picture), with the same
// pixels as a whole copy. A frame that starts with fbSetBackChanged and ends with
// fbRealizeChanged therefore costs what it draws.
void fbSetBackChanged(Framebuffer* fb);
void fbRealizeChanged(Framebuffer* fb);
// With true the two copy whole pictures, as fbSetBack and fbRealize do (to compare the two).
void fbUseWholeCopies(Framebuffer* fb, bool on);

// Whoever writes into the background other than through the engine says so here, and
// whoever writes into the draw picture or changes the device directly calls
// fbPicturesTouched: the next frame then copies whole.
void fbBackChanged(Framebuffer* fb);
void fbPicturesTouched(Framebuffer* fb);
