#include "display/GlyphCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One face at 30 pixels on a library of its own.
struct Face {
    Face() {
        if (FT_Init_FreeType(&library) != 0) return;
        if (FT_New_Face(library, kSansPath, 0, &face) != 0) face = nullptr;
        if (face != nullptr) FT_Set_Pixel_Sizes(face, 0, 30);
    }
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

constexpr FT_Pos px(long whole, int fraction = 0) {
    return whole * 64 + fraction;
}

std::string describe(const Glyph& g) {
    return "loaded=" + std::to_string(g.loaded) + " rows=" + std::to_string(g.rows) +
           " pitch=" + std::to_string(g.pitch) + " advance=" + std::to_string(g.advance.x);
}

// What text drawing reads from a glyph must be what a fresh render gives, in every case: the
// pen's fraction, a glyph first asked for where it cannot be rendered, and the same glyph
// moved from a cached place to where the renderer refuses it.
TEST(GlyphCache, EveryLookUpMatchesAFreshRender) {
    Face font;
    ASSERT_NE(font.face, nullptr);
    const struct {
        uint32_t codePoint;
        FT_Vector pen;
        bool loads;  // whether a fresh render succeeds there
    } steps[] = {
        {'H', {px(40000), px(100)}, false},      // refused first: must not stick
        {'H', {px(100), px(200)}, true},         // and then loads
        {'H', {px(300, 21), px(50, 37)}, true},  // a fraction of a pixel
        {'H', {px(-7, 21), px(90, 37)}, true},   // the same fraction left of 0
        {'H', {px(12, 21), px(3, 37)}, true},    // from the cache now
        {'g', {px(0, 45), px(-40000)}, false},   // far below
        {'g', {px(640, 45), px(30)}, true},
        {'H', {px(32760), px(100)}, false},  // cached glyph, box across the edge
        {'H', {px(-32790), px(100)}, false},
        {'H', {px(100, 21), px(200, 37)}, true},
        {'W', {px(5, 63), px(479, 1)}, true},
        {'W', {px(6, 63), px(478, 1)}, true},
    };
    GlyphCache cache;
    for (int round = 0; round < 2; ++round) {
        for (const auto& step : steps) {
            const Glyph& cached = cache.get(font.face, step.codePoint, step.pen);
            Glyph fresh;
            RenderGlyph(font.face, step.codePoint, step.pen, fresh);
            const std::string where =
                std::string(1, char(step.codePoint)) + " at " + std::to_string(step.pen.x) + "," +
                std::to_string(step.pen.y) + " round " + std::to_string(round);
            ASSERT_EQ(fresh.loaded, step.loads) << where;
            ASSERT_EQ(cached.loaded, fresh.loaded) << where << ": " << describe(cached);
            if (!fresh.loaded) continue;
            EXPECT_EQ(cached.rows, fresh.rows) << where;
            EXPECT_EQ(cached.pitch, fresh.pitch) << where;
            EXPECT_TRUE(cached.coverage == fresh.coverage) << where;
            EXPECT_EQ(cached.height, fresh.height) << where;
            EXPECT_EQ(cached.bearingY, fresh.bearingY) << where;
            EXPECT_EQ(cached.advance.x, fresh.advance.x) << where;
            EXPECT_EQ(cached.advance.y, fresh.advance.y) << where;
        }
    }
    // The fraction really changes the coverage, so the key must hold it.
    Glyph whole, shifted;
    RenderGlyph(font.face, 'H', {px(100), px(200)}, whole);
    RenderGlyph(font.face, 'H', {px(100, 21), px(200)}, shifted);
    EXPECT_FALSE(whole.coverage == shifted.coverage);
}

}  // namespace
