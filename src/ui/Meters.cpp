/*
 * Turns power and SWR readings into scale positions, needle angles, drawn needles and value texts,
 * and keeps the peak values of both meters. A value passes through MeterAngle to an angle, and
 * DrawNeedle finds the tip and draws the lines. The peaks need two calls working together:
 * CalcolaPwrPeak or CalcolaPwrPeak2 takes in readings, while DecayPwrPeaks runs down the hold time
 * they set.
 */
#include "ui/Meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Works.h"
#include "display/Graph.h"

const SwrPosition CONV_SWR[kConvSwrRows] = {
    {1.0f, 0}, {1.5f, 11}, {2, 20}, {3, 30}, {4, 36},  {5, 40},
    {6, 43},   {7, 45},    {8, 47}, {9, 48}, {10, 50}, {100, 60},
};

float CalcolaSWR(float swr) {
    for (int k = 0; k < kConvSwrRows; ++k) {
        // Finds the first row above swr. For 1.75 that is {2, 20}, giving 11 + 9 * 0.25 / 0.5 =
        // 15.5. A reading that is not a number fails this test at row 0 and gives 0.
        if (CONV_SWR[k].swr <= swr) continue;
        if (k == 0) return 0;
        const SwrPosition& low = CONV_SWR[k - 1];
        const SwrPosition& high = CONV_SWR[k];
        return low.position +
               (high.position - low.position) * (swr - low.swr) / (high.swr - low.swr);
    }
    return CONV_SWR[kConvSwrRows - 1].position;
}

float ConvertW_to_dBm(float watts) {
    return 10 * std::log10(watts * 1000);
}

float MeterAngle(float value, int32_t fullScale) {
    // Half scale gives angle 0, an upright needle. fullScale must not be 0.
    return static_cast<float>((kMeterAngleOffset - value * kMeterAngleSpan / fullScale) * kMeterPi);
}

NeedleTip NeedleTipOf(int pivotX, float theta) {
    // At theta 0 the tip is near (pivotX, 75), since 260 - 200 + 15 = 75.
    return {pivotX - kNeedleRadius * std::sin(theta) + kNeedleSide * std::cos(theta + kMeterHalfPi),
            kMeterPivotY - kNeedleRadius * std::cos(theta) +
                kNeedleSide * std::sin(theta + kMeterHalfPi)};
}

void DrawNeedle(Framebuffer* fb, int pivotX, float theta, uint8_t red, uint8_t green,
                uint8_t blue) {
    // A reading that is no number (a calibration row gone bad) has no needle, rather than
    // a tip at a pixel no conversion can give.
    if (!std::isfinite(theta)) return;
    const NeedleTip tip = NeedleTipOf(pivotX, theta);
    const int x = static_cast<int>(tip.x);
    const int y = static_cast<int>(tip.y);
    for (int dx = -1; dx <= 1; ++dx)
        DrawLine(pivotX + dx, kMeterPivotY, x, y, red, green, blue, fb, 0);
}

float ForwardNeedleValue(const Works& works) {
    const float stop = works.powerModel.load() == '1' ? kForwardStop120W : kForwardStop60W;
    return std::min(works.fwd.load(), stop);
}

void PowerValueText(uint8_t powerUnits, float watts, char* text, size_t size) {
    if (powerUnits != 1) {
        std::snprintf(text, size, "%02.01fW", watts);
        return;
    }
    const float dBm = ConvertW_to_dBm(watts);
    // Zero watts gives minus infinity, caught by the first test; negative watts gives NaN, which
    // only the second one catches.
    if (dBm < 0 || std::isnan(dBm)) {
        std::snprintf(text, size, "---dBm");
    } else {
        std::snprintf(text, size, "%02.01fdBm", dBm);
    }
}

namespace {

void followPeak(std::atomic<float>& peak, std::atomic<int32_t>& hold, float value) {
    // A lower reading changes nothing until the hold has run out. Then, with weight 3, a peak of
    // 40 and a reading of 20 give (3 * 40 + 20) / 4 = 35.
    if (value > peak.load()) {
        peak = value;
        hold = TimerPeakSec.load();
    } else if (hold.load() <= 0) {
        const float weight = static_cast<float>(fattoremedia.load());
        peak = (weight * peak.load() + value) / (weight + 1);
    }
}

void decayPeak(std::atomic<int32_t>& hold, std::atomic<int32_t>& step, std::atomic<float>& peak,
               int32_t elapsedMs) {
    if (hold.load() <= 0) return;
    // May end below 0, which followPeak treats as run out.
    hold = hold.load() - elapsedMs;
    // With PeakDecrementTime 2, two passes only count and the third lowers the peak.
    if (step.load() < PeakDecrementTime.load()) {
        step = step.load() + 1;
        return;
    }
    peak = std::max(0.0f, static_cast<float>(peak.load() - PeakDecrement.load()));
    step = 0;
}

}  // namespace

void CalcolaPwrPeak(Works& works, float value) {
    followPeak(works.peakFwd, works.peakHoldFwd, value);
}

void CalcolaPwrPeak2(Works& works, float value) {
    followPeak(works.peakRight, works.peakHoldRight, value);
}

void DecayPwrPeaks(Works& works, int32_t elapsedMs) {
    decayPeak(works.peakHoldFwd, works.peakStepFwd, works.peakFwd, elapsedMs);
    decayPeak(works.peakHoldRight, works.peakStepRight, works.peakRight, elapsedMs);
}
