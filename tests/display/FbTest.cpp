/*
 * Tests opening the framebuffer on a virtual screen and moving pictures through it. The opening
 * tests compare the geometry, the log lines and the shell command with fixed values, make one step
 * of the opening fail at a time, and try several colour depths. The last test follows a picture
 * from the draw buffer to the screen and then restarts the draw buffer from the background.
 */
#include "display/Fb.h"

#include <gtest/gtest.h>

#include "display/DisplayFixture.h"

namespace {

TEST(FbInit, OpensTheDeviceMapsItAndLogsTheGeometry) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    const Framebuffer& fb = station.fb();
    EXPECT_EQ(fb.width, 800);
    EXPECT_EQ(fb.height, 480);
    EXPECT_EQ(fb.pixelSize, 4u);
    // 800 pixels of 4 bytes give 3200 bytes a line, and 480 such lines give 1536000 bytes.
    EXPECT_EQ(fb.lineSize, 3200u);
    EXPECT_EQ(fb.memSize, 1536000u);
    EXPECT_NE(fb.draw, fb.back);
    EXPECT_EQ(station.screen().openedPath(), station.file("/dev/fb0"));
    EXPECT_EQ(station.screen().info().xoffset, 0u);  // panned back
    EXPECT_EQ(station.screen().info().yoffset, 0u);
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "Pixel size =4"));
    EXPECT_TRUE(station.log().hasSystem(
        kLogInfo, "Screen Size x: 800, y: 480, Pixel Size 4 Line size: 3200, Mem size: 1536000\n"));
    // ESC [?25l is the terminal sequence that hides the cursor; it must be the only command run
    // while opening.
    EXPECT_EQ(station.shell().commands(),
              std::vector<std::string>{"/bin/echo -e -n '\x1b[?25l' > /dev/tty0"});
}

TEST(FbInit, EveryFailureIsLoggedWithItsReasons) {
    const struct {
        VirtualScreen::Fail step;
        std::vector<std::string> lines;
    } cases[] = {
        {VirtualScreen::Fail::open, {"Unable to read framebuffer device: /dev/fb0\n"}},
        {VirtualScreen::Fail::readInfo,
         {"Unable to read screen info.\n", "Do you have read+write privilages to /dev/fb0?\n"}},
        {VirtualScreen::Fail::writeInfo,
         {"Unable to change screen data\n", "Do you have write privilages to /dev/fb0?\n",
          "Does your video card support double buffering?\n"}},
        {VirtualScreen::Fail::map,
         {"Unable to map shared memory\n",
          "Make sure, that you have compiled shared memory support into your kernel.\n"}},
    };
    for (const auto& c : cases) {
        // A new station for each case starts with an empty log, so the errors compared below come
        // from this failure alone.
        DisplayStation station;
        station.screen().failAt(c.step);
        EXPECT_FALSE(station.openScreen());
        std::vector<std::string> errors;
        for (const auto& line : station.log().systemLines()) {
            if (line.level == kLogError) errors.push_back(line.text);
        }
        EXPECT_EQ(errors, c.lines);
    }
}

TEST(FbInit, PixelSizesByDepthAndUnknownDepthRefused) {
    const struct {
        uint32_t bits;
        unsigned pixelSize;
    } cases[] = {{8, 1}, {16, 2}, {15, 2}, {24, 3}, {32, 4}, {12, 0}};
    for (const auto& c : cases) {
        TestStation plain;  // geometry of its own below
        Platform platform;
        platform.paths = Paths(plain.root());
        platform.log = std::make_unique<CapturedLog>();
        platform.shell = std::make_unique<ScriptedShell>();
        platform.clock = std::make_unique<VirtualClock>();
        platform.screen = std::make_unique<VirtualScreen>(800, 480, c.bits);
        Works works(platform);
        auto fb = fbInit(works);
        auto& log = static_cast<CapturedLog&>(*platform.log);
        // A size of 0 in the table marks a depth that must be refused: no framebuffer, only the
        // log line.
        if (c.pixelSize == 0) {
            EXPECT_EQ(fb, nullptr);
            EXPECT_TRUE(log.hasSystem(kLogError, "Unknown pixel format"));
            continue;
        }
        ASSERT_NE(fb, nullptr) << c.bits;
        EXPECT_EQ(fb->pixelSize, c.pixelSize);
        // The memory size follows from the bits and the line size from the bytes: 24 bits give
        // 1152000 bytes in lines of 2400.
        EXPECT_EQ(fb->memSize, 800u * 480u * c.bits / 8u);
        EXPECT_EQ(fb->lineSize, 800u * c.pixelSize);
    }
}

TEST(FbRealize, ShowsTheDrawPictureAndSetBackRestartsItFromTheBackground) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    Framebuffer& fb = station.fb();
    // Background and draw picture get different colours, so the two can compare equal further down
    // only after fbSetBack has copied.
    station.fill(fb.back, 10, 20, 30);
    station.fill(fb.draw, 200, 100, 50);
    fbRealize(&fb);
    std::vector<uint8_t> shown = station.screen().pixels();
    EXPECT_EQ(shown, station.drawCopy());
    fbSetBack(&fb);
    EXPECT_EQ(std::vector<uint8_t>(fb.back, fb.back + fb.memSize), station.drawCopy());
    EXPECT_EQ(station.screen().pixels(), shown);  // nothing shown until the next realize
}

}  // namespace
