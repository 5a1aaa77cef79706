/*
 * Draws and measures UTF-8 text with FreeType faces kept in numbered slots. A single table holds
 * the library handle, the faces and one glyph cache per slot, and its mutex is taken before any of
 * them is used. Text passes through utf8_get_next_char to a code point, the slot's cache supplies
 * the glyph, and blitGlyph mixes its coverage into the framebuffer and reports the bytes it
 * touched. A slot must be loaded before text in it has an effect.
 */
#include "display/TTF.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Works.h"
#include "display/Fb.h"
#include "display/GlyphCache.h"
#include "display/UTF8.h"

namespace {

// A null face marks an empty slot. glyph belongs to the face and dies with it, and the cached
// glyphs are valid only for the face and size they were made from.
struct FontSlot {
    FT_Face face = nullptr;
    FT_GlyphSlot glyph = nullptr;
    int pixelSize = 0;
    GlyphCache glyphs;
};

// The slots and the one library handle they share. A face's glyph slot is overwritten by
// every load, so the lock keeps two threads (the closing screen and a last refresh pass)
// from rendering at once.
struct FontTable {
    std::mutex mutex;
    FT_Library library = nullptr;
    FontSlot slots[kFontSlots];

    // Faces go before the library: FT_Done_FreeType also destroys the faces still attached to it,
    // so a later FT_Done_Face would touch freed memory.
    ~FontTable() {
        for (FontSlot& slot : slots) {
            if (slot.face != nullptr) FT_Done_Face(slot.face);
        }
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

FontTable& fonts() {
    static FontTable table;
    return table;
}

// Call with the table's mutex held and use the result only under it, since TTFLoad can replace the
// face.
FontSlot* usableSlot(FontTable& table, int slot) {
    if (slot < 0 || slot >= kFontSlots || table.slots[slot].face == nullptr) return nullptr;
    return &table.slots[slot];
}

// Each share is rounded down on its own, so the sum cannot pass 255 but may fall one short. With
// old 100, component 200 and a 128 it gives 49 + 100 = 149, where the exact mix is 150.2.
inline uint8_t blend(uint8_t old, uint8_t component, unsigned a) {
    return static_cast<uint8_t>(old * (255 - a) / 255 + component * a / 255);
}

// Blending at coverage 0 leaves the colour as it was and at 255 gives the text's colour, so
// those two (most of a glyph's box) skip the arithmetic; byte 3 becomes 0 either way. Only the
// pixels whose four bytes lie inside the picture are written; on a row they form one run.
void blitGlyph(const Glyph& glyph, FT_Vector pen, uint8_t red, uint8_t green, uint8_t blue,
               Framebuffer& fb) {
    const int rows = glyph.rows;
    const int pitch = glyph.pitch;
    if (pitch <= 0) return;
    // Pen and metrics count in 1/64 pixel. With pen.y 6400, height 640 and bearingY 512 the result
    // is 6528 / 64 = row 102, which takes the bitmap's last row; the loop then works upwards.
    const int64_t baseRow = (pen.y + glyph.height - glyph.bearingY) / 64;
    const int64_t baseColumn = pen.x / 64;
    const int64_t pixelSize = fb.pixelSize;
    const int64_t lineSize = fb.lineSize;
    // The last offset at which a four-byte write still fits in the picture.
    const int64_t lastOffset = int64_t{fb.memSize} - 4;
    uint8_t* const draw = fb.draw;
    const uint8_t full[4] = {blue, green, red, 0};
    for (int i = 0; i < rows; ++i) {
        const unsigned char* source =
            glyph.coverage.data() + static_cast<int64_t>(rows - 1 - i) * pitch;
        const int64_t rowStart = (baseRow - i) * lineSize + baseColumn * pixelSize;
        if (lastOffset - rowStart < 0) continue;
        // The division must round towards minus infinity: rowStart -6 with 4-byte pixels gives
        // first = 2, offset 2, whereas truncation would give 1 and offset -2.
        const int64_t first =
            rowStart < 0 ? std::max<int64_t>(0, -floorDivide(rowStart, pixelSize)) : 0;
        // The + 1 makes end exclusive: with lastOffset 96, rowStart 88 and 4-byte pixels it is 3,
        // for the offsets 88, 92 and 96.
        const int64_t end = std::min(int64_t{pitch}, (lastOffset - rowStart) / pixelSize + 1);
        if (end <= first) continue;
        uint8_t* pixel = draw + rowStart + first * pixelSize;
        for (int64_t j = first; j < end; ++j, pixel += pixelSize) {
            const unsigned a = source[j];
            if (a == 0) {
                pixel[3] = 0;
            } else if (a == 255) {
                std::memcpy(pixel, full, 4);
            } else {
                pixel[0] = blend(pixel[0], blue, a);
                pixel[1] = blend(pixel[1], green, a);
                pixel[2] = blend(pixel[2], red, a);
                pixel[3] = 0;
            }
        }
        // The range ends one past the last byte written. It adds 4 and not pixelSize because four
        // bytes are written per pixel whatever the pixel spacing.
        fb.damage.markDrawn(rowStart + first * pixelSize, rowStart + (end - 1) * pixelSize + 4);
    }
}

}  // namespace

// The new face is opened before the slot is touched, so a failed open returns with the slot's
// previous content still in use. The lock is held throughout, which keeps drawing out while faces
// are exchanged.
void TTFLoad(Works& works, const char* fileName, int pixelSize, int slot) {
    Log& log = *works.sys.log;
    FontTable& table = fonts();
    std::lock_guard lock(table.mutex);
    LogPrintf(log, kLogInfo, "Iinitializing FreeType");
    if (table.library == nullptr && FT_Init_FreeType(&table.library) != 0) {
        // A null handle makes the next call try the initialisation again.
        table.library = nullptr;
        LogPrintf(log, kLogError, "Error initializing FreeType");
        return;
    }
    // Checked before a face is opened, so that no face is created without a slot to own it.
    if (slot < 0 || slot >= kFontSlots) return;
    LogPrintf(log, kLogInfo, "Loading face: filename=%s", fileName);
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Face(table.library, works.sys.paths.of(fileName).c_str(), 0, &face);
    if (error == FT_Err_Unknown_File_Format) {
        LogPrintf(log, kLogError, "FreeType: file format not supported");
        return;
    }
    if (error != 0) {
        LogPrintf(log, kLogError, "FreeType: file error");
        return;
    }
    LogPrintf(log, kLogInfo, "Face loaded");
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        LogPrintf(log, kLogError, "Error Setting Pixel Size");
    }
    LogPrintf(log, kLogInfo, "Pixel size sat");
    FontSlot& target = table.slots[slot];
    if (target.face != nullptr) FT_Done_Face(target.face);
    // Glyphs of the former face or size must not be served for the new one.
    target.glyphs.clear();
    target.face = face;
    target.glyph = face->glyph;
    target.pixelSize = pixelSize;
}

void LoadStationFonts(Works& works) {
    // Slot 3 and slots 12 to 19 are not filled here. One file may appear in several rows, because
    // a face has one active size at a time and each size therefore needs its own face.
    static constexpr struct {
        int slot;
        const char* file;
        int size;
    } kFaces[] = {
        {0, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 24},
        {1, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 22},
        {2, "/opt/fonts/PTS55F_W.ttf", 22},
        {4, "/opt/fonts/PTS75F_W.ttf", 24},
        {5, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 8},
        {6, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14},
        {7, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", 24},
        {8, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20},
        {9, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 30},
        {10, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 18},
        {11, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 21},
    };
    for (const auto& face : kFaces)
        TTFLoad(works, face.file, face.size, face.slot);
}

void putString(int slot, int x, int y, const char* text, uint8_t red, uint8_t green, uint8_t blue,
               Framebuffer* fb) {
    if (fb == nullptr || text == nullptr) return;
    FontTable& table = fonts();
    std::lock_guard lock(table.mutex);
    FontSlot* font = usableSlot(table, slot);
    if (font == nullptr) return;
    // The pen keeps fractions of a pixel between characters; only blitGlyph cuts them off.
    FT_Vector pen = {FT_Pos{x} * 64, FT_Pos{y} * 64};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
    size_t position = 0;
    int valid = 0;
    uint32_t codePoint = 0;
    // valid is not examined: an ill-formed sequence arrives as code point 0 and is looked up like
    // any other character.
    while (utf8_get_next_char(bytes, length, &position, &valid, &codePoint) != -1) {
        const Glyph& glyph = font->glyphs.get(font->face, codePoint, pen);
        // A glyph that did not load is skipped without moving the pen; getStringSpace leaves it
        // out of the width in the same way.
        if (!glyph.loaded) continue;
        blitGlyph(glyph, pen, red, green, blue, *fb);
        pen.x += glyph.advance.x;
        pen.y += glyph.advance.y;
    }
}

int getStringSpace(int slot, const char* text) {
    if (text == nullptr) return 0;
    FontTable& table = fonts();
    std::lock_guard lock(table.mutex);
    FontSlot* font = usableSlot(table, slot);
    if (font == nullptr) return 0;
    const FT_Vector origin = {0, 0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
    size_t position = 0;
    int valid = 0;
    uint32_t codePoint = 0;
    long width = 0;
    while (utf8_get_next_char(bytes, length, &position, &valid, &codePoint) != -1) {
        const Glyph& glyph = font->glyphs.get(font->face, codePoint, origin);
        if (glyph.loaded) width += glyph.advance.x;
    }
    // Dividing once at the end keeps the fractions: ten advances of 650 give 6500 / 64 = 101, not
    // ten times 10.
    return static_cast<int>(width / 64);
}

void UseGlyphCache(bool on) {
    FontTable& table = fonts();
    std::lock_guard lock(table.mutex);
    // Empty slots get the setting too, because TTFLoad does not set it for a face loaded later.
    for (FontSlot& slot : table.slots) {
        slot.glyphs.clear();
        slot.glyphs.enable(on);
    }
}
