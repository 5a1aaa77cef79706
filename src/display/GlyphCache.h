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
};

// The glyphs of one face, rendered once. A glyph is the same wherever it is drawn except for
// the pen's fraction of a pixel, which is part of the key; so what is drawn from the cache is
// identical to rendering it again.
class GlyphCache {
  public:
    static constexpr size_t kMaxGlyphs = 1024;

    const Glyph& get(FT_Face face, uint32_t codePoint, FT_Vector pen);
    void clear() { glyphs_.clear(); }
    // With false every glyph is rendered afresh (to compare the two).
    void enable(bool on) { enabled_ = on; }

  private:
    std::unordered_map<uint64_t, Glyph> glyphs_;
    Glyph scratch_;
    bool enabled_ = true;
};

// Renders a code point at a pen position (26.6 units) with the identity transform.
void RenderGlyph(FT_Face face, uint32_t codePoint, FT_Vector pen, Glyph& glyph);
