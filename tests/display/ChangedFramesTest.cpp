// The frame steps that copy only what was drawn: after each primitive, at the edges of the
// picture where its pixels wrap or are clipped, showing the changes gives the screen the draw
// picture, and restoring them gives the draw picture the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayFixture.h"
#include "display/Fb.h"
#include "display/Graph.h"
#include "display/Png.h"
#include "display/TTF.h"

namespace {

class ChangedFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        TTFLoad(station.works(), kSans, 30, kFreeSlot);
        // A background of many colours, so that a pixel left from another picture shows.
        Framebuffer& f = fb();
        for (unsigned i = 0; i + 3 < f.memSize; i += 4) {
            f.back[i] = static_cast<uint8_t>(i / 4 % 251);
            f.back[i + 1] = static_cast<uint8_t>(i / 3200 % 241);
            f.back[i + 2] = static_cast<uint8_t>(i / 7 % 239);
            f.back[i + 3] = 0;
        }
        fbBackChanged(&f);
        fbSetBackChanged(&f);
        fbRealizeChanged(&f);
    }
    Framebuffer& fb() { return station.fb(); }
    std::vector<uint8_t> picture(const uint8_t* p) { return {p, p + fb().memSize}; }
    std::vector<uint8_t> shown() { return station.screen().pixels(); }

    DisplayStation station;
};

TEST_F(ChangedFrames, EachPrimitiveIsShownAndRestoredWhole) {
    Framebuffer* f = &fb();
    const struct {
        const char* what;
        std::function<void()> draw;
    } cases[] = {
        {"line of a row, clipped at the end",
         [f] { DrawHorizontalLine(790, 479, 820, 255, 255, 255, f, 0); }},
        {"line of a row from left of 0",
         [f] { DrawHorizontalLine(-20, 1, 2, 255, 255, 255, f, 0); }},
        {"level line onto the next row", [f] { DrawLine(797, 10, 802, 10, 255, 255, 255, f, 0); }},
        {"line left of 0 onto the row above",
         [f] { DrawLine(-5, 100, 20, 130, 255, 255, 255, f, 0); }},
        {"steep line down the last column",
         [f] { DrawLine(799, 470, 799, 479, 255, 255, 255, f, 0); }},
        {"vertical line off both ends", [f] { DrawLine(100, -50, 100, 600, 255, 255, 255, f, 0); }},
        {"diagonal", [f] { DrawLine(10, 10, 200, 77, 255, 255, 255, f, 0); }},
        {"rectangle", [this] { DrawRect(station.works(), 300, 200, 340, 260, 0, 0, 0); }},
        {"text across the right edge",
         [f] { putString(kFreeSlot, 760, 100, "HgW", 255, 255, 255, f); }},
        {"text above the first row", [f] { putString(kFreeSlot, 100, 12, "HHH", 0, 0, 0, f); }},
        {"text below the last row", [f] { putString(kFreeSlot, 700, 495, "Hgy", 255, 0, 0, f); }},
    };
    for (const auto& c : cases) {
        c.draw();
        ASSERT_FALSE(picture(f->draw) == picture(f->back)) << c.what;  // it did draw
        fbRealizeChanged(f);
        EXPECT_TRUE(shown() == picture(f->draw)) << c.what << ": shown";
        fbSetBackChanged(f);
        EXPECT_TRUE(picture(f->draw) == picture(f->back)) << c.what << ": restored";
        fbRealizeChanged(f);
        EXPECT_TRUE(shown() == picture(f->back)) << c.what << ": shown restored";
    }
}

// A change to the background, by a line into it or by a picture, is restored whole.
TEST_F(ChangedFrames, AChangedBackgroundIsRestoredWhole) {
    Framebuffer* f = &fb();
    station.addPicture("rgba640.png", "small.png");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"line into the background", [f] { DrawLine(0, 479, 700, 0, 9, 9, 9, f, 1); }},
        {"row into the background", [f] { DrawHorizontalLine(5, 300, 600, 9, 9, 9, f, 1); }},
        {"picture",
         [this] {
             station.works().imageName.set("small");
             getPng(station.works());
         }},
    };
    for (const auto& c : cases) {
        const auto before = picture(f->back);
        c.change();
        ASSERT_FALSE(picture(f->back) == before) << c.what;
        fbSetBackChanged(f);
        EXPECT_TRUE(picture(f->draw) == picture(f->back)) << c.what;
        fbRealizeChanged(f);
        EXPECT_TRUE(shown() == picture(f->back)) << c.what;
    }
}

// A device that counts the bytes it is sent.
class CountingDevice : public ScreenDevice {
  public:
    bool readInfo(ScreenInfo&) override { return true; }
    bool writeInfo(const ScreenInfo&) override { return true; }
    uint8_t* map(size_t bytes) override {
        memory.assign(bytes, 0);
        return memory.data();
    }
    void present(const uint8_t* picture, size_t bytes) override {
        std::copy(picture, picture + bytes, memory.begin());
        sent += bytes;
    }
    void presentSpans(const uint8_t* picture, size_t, const ScreenSpan* spans,
                      size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            std::copy(picture + spans[i].offset, picture + spans[i].offset + spans[i].bytes,
                      memory.begin() + static_cast<long>(spans[i].offset));
            sent += spans[i].bytes;
        }
    }
    std::vector<uint8_t> memory;
    size_t sent = 0;
};

// Only what differs from the screen is sent: a frame drawn the same again sends nothing, a
// changed text little more than its own box; the whole-copy switch sends the whole picture.
TEST_F(ChangedFrames, OnlyWhatDiffersFromTheScreenIsSent) {
    Framebuffer* f = &fb();
    auto owned = std::make_unique<CountingDevice>();
    CountingDevice& device = *owned;
    f->device = std::move(owned);
    f->screen = f->device->map(f->memSize);
    fbPicturesTouched(f);
    auto frame = [f](const char* text) {
        fbSetBackChanged(f);
        for (int y = 300; y < 340; ++y)  // the same every frame
            DrawHorizontalLine(0, y, 800, 40, 40, 40, f, 0);
        putString(kFreeSlot, 200, 200, text, 255, 255, 255, f);
        fbRealizeChanged(f);
    };
    frame("Same");
    device.sent = 0;
    frame("Same");
    EXPECT_EQ(device.sent, 0u);
    frame("Sane");
    EXPECT_GT(device.sent, 0u);
    EXPECT_LT(device.sent, 40u * 3200);  // the text's box, not the band of rows
    EXPECT_TRUE(device.memory == picture(f->draw));

    fbUseWholeCopies(f, true);
    device.sent = 0;
    frame("Same");
    EXPECT_EQ(device.sent, f->memSize);
    EXPECT_TRUE(device.memory == picture(f->draw));
    fbUseWholeCopies(f, false);
    frame("Other");
    EXPECT_TRUE(device.memory == picture(f->draw));
}

}  // namespace

namespace {

// On a device of half a byte a pixel the picture is shorter than its rows of whole bytes:
// the frame steps stay inside it (the sanitizers see a byte past it) and still show it all.
TEST(ChangedFramesOfAShortPicture, StayInsideThePicture) {
    TempRoot root;
    Platform platform;
    platform.paths = Paths(root.path());
    platform.log = std::make_unique<CapturedLog>();
    platform.shell = std::make_unique<ScriptedShell>();
    platform.clock = std::make_unique<VirtualClock>();
    auto owned = std::make_unique<VirtualScreen>(800, 480, 4);
    VirtualScreen& screen = *owned;
    platform.screen = std::move(owned);
    Works works(platform);
    const auto fb = fbInit(works);
    ASSERT_NE(fb, nullptr);
    ASSERT_EQ(fb->memSize, 800u * 480 / 2);
    for (uint8_t frame = 1; frame <= 3; ++frame) {  // a new background each frame
        std::fill(fb->back, fb->back + fb->memSize, frame);
        fbBackChanged(fb.get());
        fbSetBackChanged(fb.get());
        fbRealizeChanged(fb.get());
        EXPECT_TRUE(screen.pixels() == std::vector<uint8_t>(fb->draw, fb->draw + fb->memSize));
    }
}

}  // namespace
