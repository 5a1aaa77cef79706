/*
 * Paints the spectrum view: grid lines, the dB scale on the left, the kHz scale below, the trace
 * and the station frequency. DrawGrid derives the geometry afresh and copies it into locals for
 * the lines and labels, then drawTrace maps each pair of neighbouring points through
 * CalculatePoint and joins them. The spectrum is copied under serMut first, so the thread filling
 * it is not held up by drawing. DrawFreq is also called by the meter views and relies on the grid
 * bounds already stored in works.
 */
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "core/Works.h"
#include "display/Graph.h"
#include "display/TTF.h"
#include "ui/Plot.h"

namespace {

constexpr int kLabelSlot = 6;
constexpr int kUnitSlot = 8;
constexpr int kFreqSlot = 4;
constexpr uint8_t kLabelGrey = 180;
constexpr uint8_t kLineGrey = 120;
constexpr int kNarrowFirstPoint = 213;  // the narrow view shows the middle 427 of the 854 points

// The spectrum as it stands, copied under serMut so that the drawing never holds the lock.
bool copySpectrum(Works& works, float (&out)[kPlotArrayValues]) {
    if (works.plotData == nullptr || works.serMut == nullptr) return false;
    std::unique_lock<std::mutex> lock(*works.serMut, std::defer_lock);
    try {
        // Locking a std::mutex can throw; caught here, it costs one frame its trace instead of
        // ending the thread.
        lock.lock();
    } catch (const std::system_error&) {
        return false;
    }
    // out is a reference to an array, so sizeof gives the size of the whole array and not of a
    // pointer.
    std::memcpy(out, works.plotData->spectrum, sizeof out);
    return true;
}

void drawTrace(Works& works, double minDb, double maxDb) {
    float values[kPlotArrayValues];
    if (!copySpectrum(works, values)) return;
    // Sixteen divisions mark the wide view. In the narrow one 427 points from 213 on are used,
    // that is values 213 to 639.
    const int first = works.divX == 16 ? 0 : kNarrowFirstPoint;
    const double offset = works.OffsetPlot;
    const int32_t end = works.xRangeEnd;
    // Each step joins point i to point i + 1, so 854 points give 853 lines.
    for (int i = 0; i < end - 1; ++i) {
        // A layout reaching past the stored values ends the trace there.
        if (i + 1 + first >= kPlotArrayValues) break;
        const PlotPoint from = CalculatePoint(works, minDb, maxDb, i, values[i + first] + offset);
        const PlotPoint to =
            CalculatePoint(works, minDb, maxDb, i + 1, values[i + 1 + first] + offset);
        DrawLine(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
                 static_cast<int>(to.y), 250, 0, 150, works.fb, 0);
    }
}

}  // namespace

void DrawGrid(Works& works) {
    if (works.viewFlags != 0) return;
    ComputeGridGeometry(works);
    const int32_t left = works.bound_left, right = works.bound_right;
    const int32_t top = works.b_top, bottom = works.b_bottom;
    const int32_t rX = works.r_x, rY = works.r_y;
    const int32_t divX = works.divX, divY = works.divY;
    const int32_t pointDiv = works.PointDiv;
    // RefPos counts the divisions between the bottom line and RefLevel. InitGrid's -110, 0 and 10
    // with ten divisions give a scale from -110 to -10; a RefPos of 2 would move it to -130 to
    // -30.
    const int32_t minDb = works.RefLevel - works.RefPos * pointDiv;
    const int32_t maxDb = divY * pointDiv + minDb;
    Framebuffer* fb = works.fb;
    char text[16];

    putString(kUnitSlot, left - 35, top - rY, "dBm", kLabelGrey, kLabelGrey, kLabelGrey, fb);
    for (int32_t i = 0; i <= divY; ++i) {
        const int y = rY * i + top;
        DrawLine(left, y, right, y, kLineGrey, kLineGrey, kLineGrey, fb, 0);
        std::snprintf(text, sizeof text, "%d", maxDb - pointDiv * i);
        putString(kLabelSlot, left - 35, y, text, kLabelGrey, kLabelGrey, kLabelGrey, fb);
    }
    // Half the span in kHz: 160000 Hz gives 80, so the 17 labels run from -80 to +80 in tens, and
    // 80000 Hz gives 40 with 9 labels.
    const int32_t halfSpanKhz = works.plotSpanHz / 2000;
    for (int32_t i = 0; i <= divX; ++i) {
        const int x = rX * i + left;
        DrawLine(x, top, x, bottom, kLineGrey, kLineGrey, kLineGrey, fb, 0);
        const int32_t khz = 10 * i - halfSpanKhz;
        std::snprintf(text, sizeof text, khz > 0 ? "+%d" : "%d", khz);
        putString(kLabelSlot, khz == 0 ? x : x - 10, bottom + 13, text, kLabelGrey, kLabelGrey,
                  kLabelGrey, fb);
    }
    // Drawn after the grid so that the trace lies over its lines.
    drawTrace(works, minDb, maxDb);
    DrawFreq(works);
}

void DrawFreq(Works& works) {
    const int32_t freq = works.freq;
    const float f = static_cast<float>(freq);
    if (f <= 0) return;
    char text[32];
    // 14074000 comes out as "14.074MHz" and 999999 still as "999.999kHz".
    if (f < 1000)
        std::snprintf(text, sizeof text, "%.00fHz", f);
    else if (freq <= 999999)
        std::snprintf(text, sizeof text, "%.03fkHz", f / 1000);
    else
        std::snprintf(text, sizeof text, "%.03fMHz", f / 1000000);
    // Starts the text 75 pixels left of the grid's middle. With InitGrid's layout the bounds are
    // 70 and 758, so x is 344 + 70 - 75 = 339.
    const int x = (works.bound_right - works.bound_left) / 2 + works.bound_left - 75;
    const int y = works.b_top - works.r_y / 2;
    // Views up to 3 are the meter views, where the text is black like the meter captions.
    const bool plotView = works.workView > 3;
    putString(kFreqSlot, x, y, text, plotView ? 250 : 0, plotView ? 150 : 0, 0, works.fb);
}
