#include "display/TTF.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "display/DisplayFixture.h"

namespace {

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        TTFLoad(station.works(), kSans, 30, kFreeSlot);
    }
    Framebuffer& fb() { return station.fb(); }

    DisplayStation station;
};

TEST_F(Text, LoadingAFaceLogsEachStep) {
    station.log().clear();
    TTFLoad(station.works(), kSans, 20, kFreeSlot + 1);
    std::vector<std::string> lines;
    for (const auto& line : station.log().systemLines()) {
        EXPECT_EQ(line.level, kLogInfo);
        lines.push_back(line.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Iinitializing FreeType",
                                               std::string("Loading face: filename=") + kSans,
                                               "Face loaded", "Pixel size sat"}));
}

TEST_F(Text, AFaceThatCannotBeLoadedLeavesItsSlotEmpty) {
    station.writeFile("/opt/fonts/broken.ttf", "not a font at all, just words\n");
    const struct {
        const char* file;
        const char* error;
    } cases[] = {{"/opt/fonts/missing.ttf", "FreeType: file error"},
                 {"/opt/fonts/broken.ttf", "FreeType: file format not supported"}};
    int slot = 15;
    for (const auto& c : cases) {
        station.log().clear();
        TTFLoad(station.works(), c.file, 20, slot);
        EXPECT_TRUE(station.log().hasSystem(kLogError, c.error)) << c.file;
        EXPECT_FALSE(station.log().hasSystem(kLogInfo, "Face loaded"));
        EXPECT_EQ(getStringSpace(slot, "Hello"), 0);
        station.fill(fb().draw, 1, 2, 3);
        const auto before = station.drawCopy();
        putString(slot, 100, 100, "Hello", 255, 255, 255, &fb());
        EXPECT_EQ(station.drawCopy(), before);
        ++slot;
    }
}

TEST_F(Text, StationFacesLoadInTheirSlots) {
    station.log().clear();
    LoadStationFonts(station.works());
    EXPECT_EQ(station.log().indexOfSystem("FreeType: file error"), -1);
    for (int slot : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11})
        EXPECT_GT(getStringSpace(slot, "ZIB"), 0) << slot;
    EXPECT_EQ(getStringSpace(3, "ZIB"), 0);
    EXPECT_GT(getStringSpace(9, "ZIB"), getStringSpace(8, "ZIB"));  // 30 px against 20 px
}

TEST_F(Text, EmptyTextDrawsNothingAndMeasuresZero) {
    station.fill(fb().draw, 9, 9, 9);
    const auto before = station.drawCopy();
    putString(kFreeSlot, 100, 100, "", 255, 255, 255, &fb());
    EXPECT_EQ(station.drawCopy(), before);
    EXPECT_EQ(getStringSpace(kFreeSlot, ""), 0);
}

// White on black gives the coverage itself; every pixel on any background in any colour must
// then be old * (255 - a) / 255 + colour * a / 255, each term truncated.
TEST_F(Text, BlendingIsExactForEveryCoverage) {
    const char* text = "Wg\xC2\xB0";
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 40, 100, text, 255, 255, 255, &fb());
    const auto coverage = station.drawCopy();

    const uint8_t background[3] = {37, 140, 201};  // blue, green, red bytes
    const uint8_t colour[3] = {20, 250, 111};      // blue, green, red of (111, 250, 20)
    station.fill(fb().draw, background[2], background[1], background[0]);
    putString(kFreeSlot, 40, 100, text, 111, 250, 20, &fb());
    int full = 0, partial = 0, none = 0;
    for (unsigned i = 0; i < fb().memSize; i += 4) {
        const unsigned a = coverage[i];
        ASSERT_TRUE(coverage[i + 1] == a && coverage[i + 2] == a);
        for (int k = 0; k < 3; ++k) {
            const int expected = background[k] * (255 - a) / 255 + colour[k] * a / 255;
            ASSERT_EQ(fb().draw[i + k], expected) << "offset " << i << " coverage " << a;
        }
        ASSERT_EQ(fb().draw[i + 3], 0);
        (a == 255 ? full : a == 0 ? none : partial)++;
    }
    EXPECT_GT(full, 50);
    EXPECT_GT(partial, 50);
    // Full coverage is the exact colour, zero coverage the untouched background.
    station.fill(fb().draw, 77, 66, 55);
    putString(kFreeSlot, 40, 100, text, 255, 255, 255, &fb());
    for (unsigned i = 0; i < fb().memSize; i += 4) {
        if (coverage[i] == 255) {
            ASSERT_EQ(fb().draw[i + 2], 255);
        } else if (coverage[i] == 0) {
            ASSERT_EQ(fb().draw[i + 2], 77);
        }
    }
}

TEST_F(Text, GlyphsStandOnTheBaselineAndDescendersGoBelowIt) {
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 100, 200, "H", 255, 255, 255, &fb());
    int lowest = -1, highest = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x)
            if (station.pixel(fb().draw, x, y)[0] != 0) {
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
    EXPECT_EQ(lowest, 200);                // the bottom row lands on the baseline row
    EXPECT_NEAR(lowest - highest, 22, 2);  // cap height of a 30-pixel face

    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 100, 200, "g", 255, 255, 255, &fb());
    bool below = false;
    for (int x = 95; x < 130; ++x)
        below = below || station.pixel(fb().draw, x, 203)[0] != 0;
    EXPECT_TRUE(below);
}

TEST_F(Text, RightAlignedTextEndsItsAdvanceAtTheEdge) {
    const char* text = "14.070MHz";
    const int width = getStringSpace(kFreeSlot, text);
    EXPECT_EQ(width, getStringSpace(kFreeSlot, "14.070") + getStringSpace(kFreeSlot, "MHz"));
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 790 - width, 300, text, 255, 255, 255, &fb());
    const auto whole = station.drawCopy();
    // Drawn in two pieces, the second placed from the right edge back: the same pixels.
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 790 - width, 300, "14.070", 255, 255, 255, &fb());
    putString(kFreeSlot, 790 - getStringSpace(kFreeSlot, "MHz"), 300, "MHz", 255, 255, 255, &fb());
    EXPECT_EQ(station.drawCopy(), whole);
    int rightmost = 0;
    for (int x = 0; x < 800; ++x)
        for (int y = 270; y < 305; ++y)
            if (station.pixel(whole.data(), x, y)[0] != 0) rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, 790);
    EXPECT_GT(rightmost, 780);
}

TEST_F(Text, AnInvalidSequenceIsDrawnAsTheMissingGlyph) {
    const int box = getStringSpace(kFreeSlot, "\xC0");
    EXPECT_GT(box, 0);
    EXPECT_EQ(getStringSpace(kFreeSlot, "\xE0\x80\x80"), 3 * box);
    EXPECT_EQ(getStringSpace(kFreeSlot, "\xE2\x82"), box);
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 100, 100, "\xC0", 255, 255, 255, &fb());
    EXPECT_NE(station.drawCopy(), std::vector<uint8_t>(fb().memSize, 0));
}

// Every slot the panel draws with, texts with repeated, missing and invalid characters, at
// positions all over the screen and partly off it: the same pixels with and without the cache.
TEST_F(Text, TheGlyphCacheDrawsExactlyWhatRenderingAfreshDraws) {
    LoadStationFonts(station.works());
    const char* texts[] = {"14.070MHz",
                           "PA Temp1: 35.5\xC2\xB0"
                           "C      Temp2: 33.1\xC2\xB0"
                           "C",
                           "Error! Close Program! Restart hw.",
                           "aaaa WWWW gggg",
                           "\xC0\xE2\x82\xF0\x9F\x93\xBB?",
                           "Loading ... 5"};
    auto drawAll = [&] {
        station.fill(fb().draw, 30, 60, 90);
        int round = 0;
        for (int slot : {0, 1, 4, 6, 7, 8, 9, 10, 11}) {
            for (const char* text : texts) {
                const int x = (round * 97) % 760 - 20, y = 20 + (round * 53) % 470;
                putString(slot, x, y, text, 250, 150, 0, &fb());
                ++round;
            }
        }
        // Pens the renderer refuses, or that put part of a text beyond its limit, after the
        // same glyphs were drawn (and cached) in range. Past the right edge a text wraps onto
        // later rows, so whatever is drawn there shows.
        for (int x : {32700, 32760, 40000, -32790}) {
            putString(0, x, 30, "HHgg 5", 250, 150, 0, &fb());
            putString(9, x, 200, "Loading ... 5", 250, 150, 0, &fb());
        }
        // A slot loaded again with another face and size while its glyphs are cached.
        TTFLoad(station.works(), "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", 19,
                kFreeSlot);
        for (const char* text : texts)
            putString(kFreeSlot, 20, 300, text, 250, 150, 0, &fb());
        TTFLoad(station.works(), kSans, 30, kFreeSlot);
        for (const char* text : texts)
            putString(kFreeSlot, 20, 400, text, 250, 150, 0, &fb());
        std::vector<int> widths;
        for (int slot : {0, 8, 9, kFreeSlot})
            for (const char* text : texts)
                widths.push_back(getStringSpace(slot, text));
        return std::make_pair(station.drawCopy(), widths);
    };
    UseGlyphCache(false);
    const auto fresh = drawAll();
    UseGlyphCache(true);
    const auto cachedFirst = drawAll();
    const auto cachedAgain = drawAll();
    EXPECT_TRUE(fresh.first == cachedFirst.first);
    EXPECT_TRUE(fresh.first == cachedAgain.first);
    EXPECT_EQ(fresh.second, cachedFirst.second);
    EXPECT_EQ(fresh.second, cachedAgain.second);
    station.fill(fb().draw, 30, 60, 90);
    EXPECT_FALSE(fresh.first == station.drawCopy());  // the texts really were drawn
}

TEST_F(Text, OnlyThePartInsideThePictureIsDrawn) {
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 700, 495, "HHH", 255, 255, 255, &fb());  // baseline below the last row
    putString(kFreeSlot, 100, 12, "HHH", 255, 255, 255, &fb());   // tops above the first row
    int inkLastRow = 0, inkFirstRow = 0;
    for (int x = 0; x < 800; ++x) {
        inkLastRow += station.pixel(fb().draw, x, 479)[0] != 0;
        inkFirstRow += station.pixel(fb().draw, x, 0)[0] != 0;
    }
    EXPECT_GT(inkLastRow, 0);
    EXPECT_GT(inkFirstRow, 0);
}

// A glyph the renderer refuses once (its box beyond the renderer's coordinates) is not
// remembered as missing: drawn and measured in range afterwards it is all there.
TEST_F(Text, AGlyphRefusedFarOffTheScreenStaysUsableInRange) {
    putString(kFreeSlot, 40000, 100, "H", 255, 255, 255, &fb());
    EXPECT_GT(getStringSpace(kFreeSlot, "H"), 10);
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 100, 200, "H", 255, 255, 255, &fb());
    int ink = 0;
    for (unsigned i = 0; i < fb().memSize; i += 4)
        ink += fb().draw[i] != 0;
    EXPECT_GT(ink, 100);
}

// A pen so far off that x * 64 no longer fits an int: nothing is drawn, nothing overflows.
TEST_F(Text, APenBeyondTheIntRangeDrawsNothing) {
    station.fill(fb().draw, 0, 0, 0);
    const auto before = station.drawCopy();
    putString(kFreeSlot, 40'000'000, 100, "H", 255, 255, 255, &fb());
    putString(kFreeSlot, 100, -40'000'000, "H", 255, 255, 255, &fb());
    EXPECT_TRUE(station.drawCopy() == before);
}

// The text drawing written out from its rule with a face of the test's own: for each glyph,
// bitmap column j of row (rows - 1 - i) lands on column penX / 64 + j and row
// (penY + height - bearingY) / 64 - i, blended, and the pen moves by the advance.
std::vector<uint8_t> textByTheRule(const char* path, int pixelSize, int x, int y,
                                   const std::vector<uint32_t>& codePoints, unsigned width,
                                   unsigned height) {
    std::vector<uint8_t> picture(size_t{width} * height * 4, 0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    if (FT_New_Face(library, path, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        FT_Vector pen = {x * 64, y * 64};
        for (uint32_t codePoint : codePoints) {
            FT_Matrix identity = {0x10000, 0, 0, 0x10000};
            FT_Set_Transform(face, &identity, &pen);
            if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            const int rows = static_cast<int>(g->bitmap.rows), pitch = g->bitmap.pitch;
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < pitch; ++j) {
                    const unsigned a = g->bitmap.buffer[(rows - 1 - i) * pitch + j];
                    const long column = pen.x / 64 + j;
                    const long row = (pen.y + g->metrics.height - g->metrics.horiBearingY) / 64 - i;
                    const long offset = (row * width + column) * 4;
                    if (offset < 0 || offset + 3 >= long(picture.size())) continue;
                    for (int k = 0; k < 3; ++k)
                        picture[offset + k] =
                            uint8_t(picture[offset + k] * (255 - a) / 255 + 255 * a / 255);
                }
            }
            pen.x += g->advance.x;
            pen.y += g->advance.y;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return picture;
}

TEST_F(Text, EveryPixelOfATextIsWhereTheRulePutsIt) {
    const struct {
        int x, y;
        const char* text;
        std::vector<uint32_t> codePoints;
    } cases[] = {
        {100, 200, "H", {'H'}},
        {101,
         47,
         "Hg\xC2\xB0"
         "C",
         {'H', 'g', 0xB0, 'C'}},
        {-5, 479, "jW.", {'j', 'W', '.'}},
        {777, 300, "Wrap", {'W', 'r', 'a', 'p'}},  // runs past the edge onto the next rows
    };
    for (const auto& c : cases) {
        station.fill(fb().draw, 0, 0, 0);
        putString(kFreeSlot, c.x, c.y, c.text, 255, 255, 255, &fb());
        const auto expected = textByTheRule(kSans, 30, c.x, c.y, c.codePoints, 800, 480);
        ASSERT_EQ(expected.size(), fb().memSize);
        EXPECT_TRUE(station.drawCopy() == expected) << c.text << " at " << c.x << "," << c.y;
    }
    // Checked by hand: a glyph's bitmap starts at the pen's column and its bottom row is the
    // baseline row for a letter without descent, so "H" at (100, 200) has its leftmost ink in
    // column 100 and its lowest in row 200; "HH" starts the second one an advance later.
    station.fill(fb().draw, 0, 0, 0);
    putString(kFreeSlot, 100, 200, "HH", 255, 255, 255, &fb());
    const int advance = getStringSpace(kFreeSlot, "H");
    int leftmost = 800;
    for (int x = 799; x >= 0; --x)
        for (int y = 0; y < 480; ++y)
            if (station.pixel(fb().draw, x, y)[0] != 0) leftmost = x;
    EXPECT_EQ(leftmost, 100);
    int lowest = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x)
            if (station.pixel(fb().draw, x, y)[0] != 0) lowest = y;
    EXPECT_EQ(lowest, 200);
    // The second "H" begins exactly one advance after the first.
    bool secondStart = false, beforeIt = false;
    for (int y = 0; y < 480; ++y) {
        secondStart = secondStart || station.pixel(fb().draw, 100 + advance, y)[0] != 0;
        beforeIt = beforeIt || station.pixel(fb().draw, 100 + advance - 1, y)[0] != 0;
    }
    EXPECT_TRUE(secondStart);
    EXPECT_FALSE(beforeIt);  // the letter is narrower than its advance
}

}  // namespace
