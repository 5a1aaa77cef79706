#pragma once

#include <cstdint>

struct Framebuffer;
struct Works;

// Lines in one colour; toBack 0 draws into the draw picture, anything else into the
// background. Nothing is drawn without a framebuffer or on a device of 1 or 3 bytes a pixel.

// Pixels xStart .. xEnd - 1 of row y.
void DrawHorizontalLine(int xStart, int y, int xEnd, uint8_t red, uint8_t green, uint8_t blue,
                        Framebuffer* fb, int toBack);
// A straight line with both end points; equal end points draw nothing.
void DrawLine(int x0, int y0, int x1, int y1, uint8_t red, uint8_t green, uint8_t blue,
              Framebuffer* fb, int toBack);
// Outline of a rectangle in the draw picture of the station's framebuffer.
void DrawRect(Works& works, int x1, int y1, int x2, int y2, uint8_t red, uint8_t green,
              uint8_t blue);
