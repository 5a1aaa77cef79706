/*
 * Renders glyphs through FreeType and keeps them by code point and pen fraction. GlyphCache::get
 * looks for a kept glyph, else has RenderGlyph fill scratch_ and stores a copy when the glyph may
 * be reused. The box is stored relative to the pen's whole pixel, which lets insideSafeExtent test
 * the same glyph at another pen.
 */
#include "display/GlyphCache.h"

#include <cstring>

namespace {

// Whole pixel of a 26.6 coordinate, rounded down (also for a pen left of or above 0).
inline long wholePixel(FT_Pos position) {
    return static_cast<long>(position >> 6);
}

// Whether the glyph's box, moved to the pen, lies well inside what the renderer accepts.
bool insideSafeExtent(const Glyph& glyph, FT_Vector pen) {
    const long xMin = glyph.left + wholePixel(pen.x);
    const long xMax = xMin + glyph.width;
    const long yMax = glyph.top + wholePixel(pen.y);
    const long yMin = yMax - glyph.rows;
    constexpr long limit = GlyphCache::kSafeExtent;
    return xMin >= -limit && xMax <= limit && yMin >= -limit && yMax <= limit;
}

}  // namespace

// On a failed load only loaded is reset; the other fields keep what the previous glyph left there.
void RenderGlyph(FT_Face face, uint32_t codePoint, FT_Vector pen, Glyph& glyph) {
    FT_Matrix identity = {0x10000, 0, 0, 0x10000};
    FT_Set_Transform(face, &identity, &pen);
    glyph.loaded = FT_Load_Char(face, codePoint, FT_LOAD_RENDER) == 0;
    if (!glyph.loaded) return;
    const FT_GlyphSlot slot = face->glyph;
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    // A pitch that is not positive becomes 0, which leaves coverage empty and skips the copy.
    glyph.pitch = slot->bitmap.pitch > 0 ? slot->bitmap.pitch : 0;
    glyph.coverage.resize(static_cast<size_t>(glyph.rows) * glyph.pitch);
    if (!glyph.coverage.empty()) {
        std::memcpy(glyph.coverage.data(), slot->bitmap.buffer, glyph.coverage.size());
    }
    glyph.height = slot->metrics.height;
    glyph.bearingY = slot->metrics.horiBearingY;
    glyph.advance = slot->advance;
    glyph.left = slot->bitmap_left - wholePixel(pen.x);
    glyph.top = slot->bitmap_top - wholePixel(pen.y);
    glyph.width = static_cast<long>(slot->bitmap.width);
}

const Glyph& GlyphCache::get(FT_Face face, uint32_t codePoint, FT_Vector pen) {
    // Code point in bits 0 to 31, x fraction from bit 32, y fraction from bit 38. Pen x 100 is
    // pixel 1, fraction 36; pen x -10 is pixel -1, fraction 54.
    const uint64_t key =
        uint64_t{codePoint} | uint64_t(pen.x & 63) << 32 | uint64_t(pen.y & 63) << 38;
    if (enabled_) {
        const auto found = glyphs_.find(key);
        if (found != glyphs_.end() && insideSafeExtent(found->second, pen)) return found->second;
    }
    RenderGlyph(face, codePoint, pen, scratch_);
    if (!enabled_ || !scratch_.loaded || !insideSafeExtent(scratch_, pen) ||
        glyphs_.size() >= kMaxGlyphs) {
        // The next get may overwrite scratch_, so the caller must be done with this reference by
        // then.
        return scratch_;
    }
    return glyphs_.emplace(key, scratch_).first->second;
}
