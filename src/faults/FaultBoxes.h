#pragma once

struct Works;

// The fault keys along the bottom of the main screen: the six most recent faults, oldest on
// the left, each a coloured box with its two lines. Nothing while a page covers the screen.
void DrawError(Works& works);
// One fault box from x1 to x2 for the fault at a position of the fault list.
void DrawTastoErrore(Works& works, int x1, int x2, int index);
