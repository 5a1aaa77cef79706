// The two meters of the operating views: forward power on the left, reflected power, SWR or
// input power on the right, each with its optional peak needle.
#include <algorithm>
#include <cstdio>

#include "core/Works.h"
#include "display/TTF.h"
#include "ui/Meters.h"
#include "ui/Plot.h"
#include "ui/Refresh.h"

namespace {

constexpr int kCaptionSlot = 8;

void caption(Works& works, int x, int y, const char* text) {
    putString(kCaptionSlot, x, y, text, 0, 0, 0, works.fb);
}

void needle(Works& works, int pivotX, float theta) {
    DrawNeedle(works.fb, pivotX, theta, 255, 0, 0);
}

void peakNeedle(Works& works, int pivotX, float theta) {
    DrawNeedle(works.fb, pivotX, theta, 0, 0, 0);
}

// What the right meter shows in the current view. value and scale go to MeterAngle together, so
// each case must supply them for the same meter.
struct RightMeter {
    float value;     // where the needle points, on the meter's scale
    int32_t scale;   // the scale's full value
    const char* name;
    int captionX;
    int valueX;
};

// Writes the reading into the caller's text and returns the needle value with the caption
// positions. In the power cases only the needle value is limited; the text is made from the
// unlimited reading.
RightMeter rightMeter(Works& works, char* text, size_t size) {
    switch (works.workView) {
        case 2: {
            // Limited before both uses, so an SWR above kSwrStop shows as kSwrStop in the text as
            // well as on the needle.
            const float swr = std::clamp(works.swr.load(), 0.0f, kSwrStop);
            std::snprintf(text, size, "%02.01f", static_cast<double>(swr));
            return {CalcolaSWR(swr), number_ofStep_meter_SWR, "SWR", 570, 580};
        }
        case 3: {
            const float pwrIn = works.pwrIn;
            PowerValueText(works.PowerUnits, pwrIn, text, size);
            return {std::min(pwrIn, kRightPowerStop), number_ofStep_meter_PW, "PRWIN", 560, 570};
        }
        // View 1, and any view without a case of its own, shows reflected power.
        default: {
            const float refl = works.refl;
            PowerValueText(works.PowerUnits, refl, text, size);
            return {std::min(refl, kRightPowerStop), number_ofStep_meter_REFL, "REFLECTED", 535,
                    565};
        }
    }
}

}  // namespace

// Draws the left meter, then the right one, then the texts. With the peak option off, the peak
// angles are neither updated nor drawn and keep their last values.
void DrawMeters(Works& works) {
    const bool peaks = works.EnablePwrPeak == 1;
    const int32_t fwdScale = number_ofStep_meter_FWD;
    works.needleFwd = MeterAngle(ForwardNeedleValue(works), fwdScale);
    if (peaks) {
        CalcolaPwrPeak(works, works.pwrPeak);
        works.peakNeedleFwd = MeterAngle(works.peakFwd, fwdScale);
    }
    needle(works, kMeterLeftX, works.needleFwd);
    // Drawn after the live needle, so the black peak needle lies on top where the two meet.
    if (peaks) peakNeedle(works, kMeterLeftX, works.peakNeedleFwd);

    char text[32];
    const RightMeter right = rightMeter(works, text, sizeof text);
    if (peaks) {
        // The peak follows the limited needle value, not the raw reading, so it is on the same
        // scale as the needle.
        CalcolaPwrPeak2(works, right.value);
        works.peakNeedleRight = MeterAngle(works.peakRight, right.scale);
    }
    works.needleRight = MeterAngle(right.value, right.scale);
    caption(works, right.captionX, 160, right.name);
    caption(works, right.valueX, 180, text);
    needle(works, kMeterRightX, works.needleRight);
    if (peaks) peakNeedle(works, kMeterRightX, works.peakNeedleRight);

    // No grid is laid out here, so the text is placed by the bounds the last ComputeGridGeometry
    // call left.
    DrawFreq(works);
    // Reuses the buffer that held the right meter's reading, so that caption has to be drawn
    // before this point.
    PowerValueText(works.PowerUnits, works.fwd, text, sizeof text);
    caption(works, 155, 160, "FORWARD");
    caption(works, 180, 180, text);
}
