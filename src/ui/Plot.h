#pragma once

#include <cstdint>

struct Works;

// A point of the spectrum trace on the screen, in pixels.
struct PlotPoint {
    float x;
    float y;
};

// Sets the grid's layout and scale to their start values and derives the grid rectangle.
void InitGrid(Works& works);

// The layout of the plot views: 4 is the wide view (16 divisions, 160 kHz, 854 points), 5 the
// narrow one (8 divisions, 80 kHz, the middle 427 points). Other views leave it alone.
void SetPlotLayout(Works& works, int32_t view);

// Derives the division size and the grid rectangle from the size, margins and divisions.
void ComputeGridGeometry(Works& works);

// Draws the grid with its dB and kHz scales, the spectrum trace and the frequency into the
// draw picture; nothing while a page covers the operating screen.
void DrawGrid(Works& works);

// Writes the station frequency above the grid; nothing for a frequency of 0 or less.
void DrawFreq(Works& works);

// Where plot point xIndex with the given level lies on the grid; levels beyond the scale stay
// on its top or bottom line.
PlotPoint CalculatePoint(const Works& works, double minDb, double maxDb, int xIndex, double level);
