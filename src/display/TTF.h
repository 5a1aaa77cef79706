#pragma once

#include <cstdint>

struct Framebuffer;
struct Works;

constexpr int kFontSlots = 20;

// Loads face 0 of a font file (a station path, found through works.sys.paths) at a pixel
// height into a slot. A file that cannot be loaded leaves the slot empty.
void TTFLoad(Works& works, const char* fileName, int pixelSize, int slot);
// The faces of the panel, loaded once at start-up in their fixed slots.
void LoadStationFonts(Works& works);

// Blends a UTF-8 text into the draw picture with its baseline starting at (x, y). Nothing is
// drawn in an empty slot or without a framebuffer.
void putString(int slot, int x, int y, const char* text, uint8_t red, uint8_t green, uint8_t blue,
               Framebuffer* fb);
// How far putString would move the pen for the text, in pixels; 0 in an empty slot.
int getStringSpace(int slot, const char* text);

// Glyphs are rendered once per face and kept; false renders every character afresh on each
// call, as without a cache (the pictures are the same either way).
void UseGlyphCache(bool on);
