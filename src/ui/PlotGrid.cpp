#include <cmath>

#include "core/Works.h"
#include "ui/Plot.h"

void InitGrid(Works& works) {
    works.SchermoWidth = 800;
    works.SchermoHeight = 280;
    works.divX = 16;
    works.divY = 10;
    works.borderLeft = 70;
    works.borderRight = 40;
    works.borderTop = 60;
    works.borderBottom = 50;
    works.xRangeStart = 0;
    works.xRangeEnd = 854;
    works.LabelBorder = 4;
    works.RefLevel = -110;
    works.RefPos = 0;
    works.PointDiv = 10;
    ComputeGridGeometry(works);
}

void SetPlotLayout(Works& works, int32_t view) {
    if (view == 4) {
        works.divX = 16;
        works.plotSpanHz = 160000;
        works.xRangeEnd = 854;
    } else if (view == 5) {
        works.divX = 8;
        works.plotSpanHz = 80000;
        works.xRangeEnd = 427;
    }
}

void ComputeGridGeometry(Works& works) {
    const int32_t divX = works.divX;
    const int32_t divY = works.divY;
    // A layout of no divisions would divide by zero; it leaves the grid where it was.
    if (divX <= 0 || divY <= 0) return;
    const int32_t rX = (works.SchermoWidth - works.borderLeft - works.borderRight) / divX;
    const int32_t rY = (works.SchermoHeight - works.borderTop - works.borderBottom) / divY;
    works.r_x = rX;
    works.r_y = rY;
    works.bound_left = works.borderLeft.load();
    works.bound_right = rX * divX + works.borderLeft;
    works.b_top = works.borderTop.load();
    works.b_bottom = rY * divY + works.borderTop;
}

PlotPoint CalculatePoint(const Works& works, double minDb, double maxDb, int xIndex, double level) {
    const double top = works.borderTop;
    const double bottom = works.b_bottom;
    const double range = static_cast<double>(works.xRangeEnd) - works.xRangeStart;
    const double span = maxDb - minDb;
    // An empty point range puts every point on the left edge; an empty dB scale puts levels
    // above it on the top line and the rest on the bottom line, as the limits would.
    const double xPart = range != 0 ? (xIndex - works.xRangeStart) / range : 0.0;
    double yPart = 0.0;
    if (span != 0)
        yPart = (level - minDb) / span;
    else if (level > minDb)
        yPart = 1.0;
    double y = bottom - yPart * (bottom - top);
    if (std::isnan(y)) y = bottom;  // a level that is not a number stays on the bottom line
    if (y < top) y = top;
    if (y > bottom) y = bottom;
    const double x =
        works.bound_left + xPart * (static_cast<double>(works.bound_right) - works.borderLeft);
    return {static_cast<float>(x), static_cast<float>(y)};
}
