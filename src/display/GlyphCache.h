#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <unordered_map>
#include <vector>

// One rendered glyph: its coverage bitmap and the metrics the text drawing uses.
struct Glyph {
    bool loaded = false;  // false: the face could not load the code point
    int rows = 0;
    int pitch = 0;
    std::vector<unsigned char> coverage;  // rows * pitch bytes, top row first
    FT_Pos height = 0;
    FT_Pos bearingY = 0;
    FT_Vector advance{0, 0};
    // The bitmap's box in whole pixels, relative to the pen's whole pixel (y up): where the
    // renderer placed it, so that the same glyph elsewhere can be checked against its limits.
    long left = 0;
    long top = 0;
    long width = 0;
};

// The glyphs of one face, rendered once. A glyph is the same wherever it is drawn except for
// the pen's fraction of a pixel, which is part of the key; so what is drawn from the cache is
// identical to rendering it again. Two things break that sameness and are never cached: a
// load that failed (it may succeed at the next pen), and a pen that puts the glyph's box near
// or past the coordinates the renderer accepts (there a fresh render can fail where the
// cached copy would draw).
class GlyphCache {
  public:
    static constexpr size_t kMaxGlyphs = 1024;
    // The renderer refuses a bitmap box beyond ±32,767 pixels; the cache keeps clear of that
    // edge by a margin, where every glyph is rendered afresh.
    static constexpr long kSafeExtent = 32767 - 256;

    const Glyph& get(FT_Face face, uint32_t codePoint, FT_Vector pen);
    void clear() { glyphs_.clear(); }
    // With false every glyph is rendered afresh (to compare the two).
    void enable(bool on) { enabled_ = on; }
    size_t size() const { return glyphs_.size(); }

  private:
    std::unordered_map<uint64_t, Glyph> glyphs_;
    Glyph scratch_;
    bool enabled_ = true;
};

// Renders a code point at a pen position (26.6 units) with the identity transform.
void RenderGlyph(FT_Face face, uint32_t codePoint, FT_Vector pen, Glyph& glyph);
