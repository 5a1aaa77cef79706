/*
 * Paints listed faults as framed, coloured boxes with two lines of text. Both entry points work on
 * a copy from CopyFaultList, so the fault lock is not held while drawing. Fill, frame and text
 * follow in that order, since each covers part of the one before.
 */
#include "faults/FaultBoxes.h"

#include "core/Works.h"
#include "display/Graph.h"
#include "display/TTF.h"

namespace {

constexpr int kSlots = 6;
constexpr struct {
    int x1, x2;
} kSlotX[kSlots] = {{5, 130}, {133, 263}, {266, 396}, {399, 529}, {532, 662}, {665, 795}};

constexpr int kTop = 370;
constexpr int kBottom = 415;
constexpr int kTextSlot = 10;

void drawBox(Works& works, int x1, int x2, const FaultDef& def) {
    Framebuffer* fb = works.fb;
    // Bit 0 decides the colour: flags 3 gives the red box, flags 4 the orange one.
    const bool red = (def.flags & 1) != 0;
    const uint8_t r = red ? 255 : 250, g = red ? 30 : 150, b = 0;
    for (int row = kTop; row < kBottom; ++row)
        DrawHorizontalLine(x1, row, x2, r, g, b, fb, 0);
    DrawLine(x1, kTop, x1, kBottom, 255, 255, 255, fb, 0);
    DrawLine(x2, kTop, x2, kBottom, 255, 255, 255, fb, 0);
    DrawHorizontalLine(x1 + 1, kTop, x2 + 1, 255, 255, 255, fb, 0);
    DrawHorizontalLine(x1 + 1, kBottom, x2 + 1, 255, 255, 255, fb, 0);
    // The texts are drawn from a copy, so a text rewritten meanwhile never shows half-way.
    char line1[sizeof def.line1 + 1] = {}, line2[sizeof def.line2 + 1] = {};
    // The arrays are zeroed and one byte longer than the fields, so the text ends even if a field
    // is full.
    for (size_t i = 0; i < sizeof def.line1; ++i)
        line1[i] = def.line1[i];
    for (size_t i = 0; i < sizeof def.line2; ++i)
        line2[i] = def.line2[i];
    putString(kTextSlot, x1 + 4, 390, line1, 250, 250, 250, fb);
    putString(kTextSlot, x1 + 4, 410, line2, 250, 250, 250, fb);
}

}  // namespace

void DrawError(Works& works) {
    if (works.viewFlags != 0) return;
    const FaultListCopy faults = CopyFaultList(works);
    if (faults.count <= 0) return;
    // With 8 faults first is 2, and entries 2 to 7 take positions 0 to 5.
    const int first = faults.count > kSlots ? faults.count - kSlots : 0;
    for (int i = first; i < faults.count; ++i) {
        const int slot = i - first;
        drawBox(works, kSlotX[slot].x1, kSlotX[slot].x2, faults.defs[i]);
    }
}

void DrawTastoErrore(Works& works, int x1, int x2, int index) {
    const FaultListCopy faults = CopyFaultList(works);
    // The list may have shrunk since the caller chose the index, so it is checked against this
    // copy.
    if (index < 0 || index >= faults.count) return;
    drawBox(works, x1, x2, faults.defs[index]);
}
