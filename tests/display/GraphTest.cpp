/*
 * Tests the line and rectangle drawing by reading back the bytes it leaves in memory. A small
 * helper opens a cleared framebuffer of a chosen depth, and the tests draw into it, mostly in
 * white, and compare the set of lit pixels with what is expected. They cover the byte layout of a
 * pixel, which end points are included, the exact steps of sloping lines, and what happens at the
 * edges of the picture.
 */
#include "display/Graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "display/DisplayFixture.h"

namespace {

// A framebuffer of any depth, in memory, cleared to 0.
struct Screen {
    // Builds a whole platform by hand because the depth has to be chosen before fbInit reads it
    // from the screen. Both pictures are then cleared, since a pixel counts as drawn as soon as
    // one of its bytes is not 0.
    explicit Screen(uint32_t bits = 32) {
        platform.paths = Paths(root.path());
        platform.log = std::make_unique<CapturedLog>();
        platform.shell = std::make_unique<ScriptedShell>();
        platform.clock = std::make_unique<VirtualClock>();
        platform.screen = std::make_unique<VirtualScreen>(800, 480, bits);
        works = std::make_unique<Works>(platform);
        owner = fbInit(*works);
        fb = owner.get();
        works->fb = fb;
        std::fill(fb->draw, fb->draw + fb->memSize, 0);
        std::fill(fb->back, fb->back + fb->memSize, 0);
    }
    bool lit(int x, int y) const {
        const uint8_t* p = fb->draw + y * fb->lineSize + x * fb->pixelSize;
        for (unsigned i = 0; i < fb->pixelSize; ++i)
            if (p[i] != 0) return true;
        return false;
    }
    // Every lit pixel of the draw picture as (x, y).
    std::set<std::pair<int, int>> litPixels() const {
        // The byte offset is turned back into a place: at 4 bytes a pixel, offset 16040 is row
        // 16040 / 3200 = 5 and column 40 / 4 = 10. The set sorts by x first and then y, so its
        // first entry is the leftmost pixel.
        std::set<std::pair<int, int>> out;
        for (unsigned offset = 0; offset < fb->memSize; offset += fb->pixelSize) {
            bool any = false;
            for (unsigned i = 0; i < fb->pixelSize; ++i)
                any = any || fb->draw[offset + i] != 0;
            if (any)
                out.insert(
                    {int(offset % fb->lineSize / fb->pixelSize), int(offset / fb->lineSize)});
        }
        return out;
    }

    // The order matters on destruction, which runs from the bottom up: the framebuffer goes first,
    // then the works, then the platform they were built on, and the folder last. The plain pointer
    // fb only borrows from owner.
    TempRoot root;
    Platform platform;
    std::unique_ptr<Works> works;
    std::unique_ptr<Framebuffer> owner;
    Framebuffer* fb = nullptr;
};

TEST(Pixels, ThirtyTwoBitsAreBlueGreenRedZero) {
    Screen s;
    // Filled with a value other than 0, so that the 0 expected in the fourth byte must have been
    // written by the line.
    std::fill(s.fb->draw, s.fb->draw + s.fb->memSize, 0xEE);
    DrawHorizontalLine(10, 5, 11, 0x12, 0x34, 0x56, s.fb, 0);
    const uint8_t* p = s.fb->draw + 5 * 3200 + 10 * 4;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0x56, 0x34, 0x12, 0}));
}

TEST(Pixels, SixteenBitsAreLittleEndianRgb565) {
    Screen s(16);
    const struct {
        uint8_t r, g, b;
    } colours[] = {{0xAB, 0xCD, 0xEF}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The colours go to the same pixel one after another, so a value matches only if the bits of
    // the colour before it are fully replaced.
    for (const auto& c : colours) {
        DrawHorizontalLine(3, 7, 4, c.r, c.g, c.b, s.fb, 0);
        const uint8_t* p = s.fb->draw + 7 * s.fb->lineSize + 3 * 2;
        const unsigned value = p[0] | p[1] << 8;
        EXPECT_EQ(value, unsigned((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)));
    }
    DrawHorizontalLine(3, 7, 4, 0xAB, 0xCD, 0xEF, s.fb, 0);
    const uint8_t* p = s.fb->draw + 7 * s.fb->lineSize + 3 * 2;
    // 0xAB, 0xCD, 0xEF keep their top 5, 6 and 5 bits: 21, 51 and 29. Shifted into place they make
    // 0xAE7D, stored low byte first.
    EXPECT_EQ(p[0], 0x7D);
    EXPECT_EQ(p[1], 0xAE);
}

TEST(Pixels, OneAndThreeBytePixelsDrawNoLines) {
    for (uint32_t bits : {8u, 24u}) {
        Screen s(bits);
        DrawHorizontalLine(0, 0, 800, 255, 255, 255, s.fb, 0);
        DrawLine(0, 0, 799, 479, 255, 255, 255, s.fb, 0);
        DrawRect(*s.works, 10, 10, 100, 100, 255, 255, 255);
        EXPECT_TRUE(s.litPixels().empty()) << bits;
    }
}

TEST(HorizontalLine, EndIsExclusive) {
    Screen s;
    // An end equal to the start, or left of it, gives an empty line.
    DrawHorizontalLine(100, 20, 100, 255, 255, 255, s.fb, 0);
    DrawHorizontalLine(100, 20, 90, 255, 255, 255, s.fb, 0);
    EXPECT_TRUE(s.litPixels().empty());
    DrawHorizontalLine(790, 20, 800, 255, 255, 255, s.fb, 0);
    const auto lit = s.litPixels();
    EXPECT_EQ(lit.size(), 10u);
    EXPECT_EQ(*lit.begin(), std::make_pair(790, 20));
    EXPECT_EQ(*lit.rbegin(), std::make_pair(799, 20));
}

TEST(HorizontalLine, TargetFlagChoosesTheBackground) {
    Screen s;
    DrawHorizontalLine(0, 0, 5, 255, 255, 255, s.fb, 1);
    EXPECT_TRUE(s.litPixels().empty());
    // With the end at 5 the last pixel drawn is x = 4; its red byte is at 4 * 4 + 2.
    EXPECT_EQ(s.fb->back[4 * 4 + 2], 255);
}

TEST(HorizontalLine, NeverWritesOutsideThePicture) {
    Screen s;
    // Three ways out of the picture: past the right end of the last row, left of the first pixel,
    // and on the first row below. The parts inside must still be drawn.
    DrawHorizontalLine(790, 479, 820, 255, 255, 255, s.fb, 0);
    DrawHorizontalLine(-20, 0, 2, 255, 255, 255, s.fb, 0);
    DrawHorizontalLine(0, 480, 10, 255, 255, 255, s.fb, 0);
    EXPECT_TRUE(s.lit(799, 479));
    EXPECT_TRUE(s.lit(1, 0));
}

TEST(Line, EqualEndPointsDrawNothing) {
    Screen s;
    DrawLine(300, 200, 300, 200, 255, 255, 255, s.fb, 0);
    EXPECT_TRUE(s.litPixels().empty());
}

TEST(Line, BothEndsIncludedOnePixelPerStepOfTheMajorAxis) {
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {{130, 50, 140, 50},   {10, 10, 200, 77}, {400, 300, 390, 100},
                 {700, 400, 100, 390}, {50, 450, 51, 30}, {20, 20, 80, 80}};
    // The longer of dx and dy is the major axis, and x wins a tie, as in the 45 degree line. A
    // line from x 130 to 140 must light 11 pixels. The count of different major values equals the
    // count of pixels, so no column or row of that axis is skipped or lit twice.
    for (const auto& l : lines) {
        Screen s;
        DrawLine(l.x0, l.y0, l.x1, l.y1, 255, 255, 255, s.fb, 0);
        const auto lit = s.litPixels();
        const int dx = std::abs(l.x1 - l.x0), dy = std::abs(l.y1 - l.y0);
        EXPECT_EQ(int(lit.size()), std::max(dx, dy) + 1);
        EXPECT_TRUE(lit.count({l.x0, l.y0}));
        EXPECT_TRUE(lit.count({l.x1, l.y1}));
        std::set<int> major;
        for (const auto& [x, y] : lit) {
            major.insert(dy <= dx ? x : y);
            // Within a pixel of the ideal line.
            const double t =
                dy <= dx ? double(x - l.x0) / (l.x1 - l.x0) : double(y - l.y0) / (l.y1 - l.y0);
            const double ideal = dy <= dx ? l.y0 + t * (l.y1 - l.y0) : l.x0 + t * (l.x1 - l.x0);
            EXPECT_LE(std::abs((dy <= dx ? y : x) - ideal), 1.0);
        }
        EXPECT_EQ(int(major.size()), std::max(dx, dy) + 1);
    }
}

// Whole lines worked out step by step from the routine: err starts at 2 * minor - major, a
// pixel is plotted, then the minor axis steps while err >= 0 (so an err of exactly 0 steps),
// then the major axis. Each case has a step where err is exactly 0.
TEST(Line, ExactPixelsOfShortLines) {
    using Pixels = std::set<std::pair<int, int>>;
    // The first line has major 4 and minor 2, so err starts at 2 * 2 - 4 = 0 and y steps right
    // after the first pixel, giving (11, 11). Taking 8 off for that step and adding 4 for each x
    // step brings err back to 0 at (12, 11), where y steps again.
    const struct {
        int x0, y0, x1, y1;
        Pixels pixels;
    } lines[] = {
        {10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
        {110, 60, 106, 58, {{110, 60}, {109, 59}, {108, 59}, {107, 58}, {106, 58}}},
        {20, 20, 22, 24, {{20, 20}, {21, 21}, {21, 22}, {22, 23}, {22, 24}}},
        {50,
         300,
         49,
         290,
         {{50, 300},
          {50, 299},
          {50, 298},
          {50, 297},
          {50, 296},
          {49, 295},
          {49, 294},
          {49, 293},
          {49, 292},
          {49, 291},
          {49, 290}}},
        {200,
         100,
         207,
         103,
         {{200, 100},
          {201, 100},
          {202, 101},
          {203, 101},
          {204, 102},
          {205, 102},
          {206, 103},
          {207, 103}}},
    };
    for (const auto& l : lines) {
        Screen s;
        DrawLine(l.x0, l.y0, l.x1, l.y1, 255, 255, 255, s.fb, 0);
        EXPECT_EQ(s.litPixels(), l.pixels) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
    }
}

TEST(Line, ClipsOnTheByteOffsetAndNeverWritesTheLastPixel) {
    Screen s;
    // The last pixel starts at byte 1535996, which is 4 below the memory size; DrawLine leaves it
    // out on both axes, unlike DrawHorizontalLine.
    DrawLine(790, 479, 799, 479, 255, 255, 255, s.fb, 0);  // x-major, along the last row
    EXPECT_TRUE(s.lit(798, 479));
    EXPECT_FALSE(s.lit(799, 479));
    DrawLine(799, 470, 799, 479, 255, 255, 255, s.fb, 0);  // y-major, down the last column
    EXPECT_TRUE(s.lit(799, 478));
    EXPECT_FALSE(s.lit(799, 479));
    DrawLine(0, 0, 5, 0, 255, 255, 255, s.fb, 0);  // x-major plots offset 0
    EXPECT_TRUE(s.lit(0, 0));

    // A second, clear screen is needed because the line just drawn has lit (0, 0) on the first.
    Screen t;
    DrawLine(0, 0, 0, 5, 255, 255, 255, t.fb, 0);  // y-major skips offset 0
    EXPECT_FALSE(t.lit(0, 0));
    EXPECT_TRUE(t.lit(0, 1));
    // Off the top and the bottom: only the part inside the picture is drawn.
    DrawLine(100, -50, 100, 600, 255, 255, 255, t.fb, 0);
    EXPECT_TRUE(t.lit(100, 0));
    EXPECT_TRUE(t.lit(100, 479));
}

TEST(Line, RightEdgeContinuesOnTheNextRow) {
    Screen s;
    // Only the byte offset is checked, not the column: x = 800 on row 10 is byte 10 * 3200 + 3200
    // = 35200, which is x = 0 on row 11. So 800 to 802 appear there as 0 to 2.
    DrawLine(797, 10, 802, 10, 255, 255, 255, s.fb, 0);
    EXPECT_TRUE(s.lit(799, 10));
    EXPECT_TRUE(s.lit(0, 11));
    EXPECT_TRUE(s.lit(2, 11));
}

TEST(Rect, OutlineInTheDrawPicture) {
    Screen s;
    DrawRect(*s.works, 10, 20, 30, 40, 255, 255, 255);
    const auto lit = s.litPixels();
    for (const auto& [x, y] : lit)
        EXPECT_TRUE(x == 10 || x == 30 || y == 20 || y == 40) << x << "," << y;
    EXPECT_TRUE(lit.count({10, 20}) && lit.count({30, 40}) && lit.count({10, 40}));
    EXPECT_TRUE(lit.count({29, 20}) && lit.count({30, 20}));
    EXPECT_FALSE(lit.count({20, 30}));
    // The top and bottom sides have 21 pixels each, from 10 to 30 with both ends. The left and
    // right sides add 19 each, as their corners are already counted, which makes 80.
    EXPECT_EQ(lit.size(), size_t(2 * 21 + 2 * 19));
}

}  // namespace
