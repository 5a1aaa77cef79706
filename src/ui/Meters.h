#pragma once

#include <cstddef>
#include <cstdint>

struct Framebuffer;
struct Works;

// Geometry of the two meters (pixels): both needles turn about a pivot on row 260, 200 long,
// their tip set 15 to the side. The picture tool draws the meter faces from the same numbers.
constexpr int kMeterPivotY = 260;
constexpr int kMeterLeftX = 210;
constexpr int kMeterRightX = 590;
constexpr double kNeedleRadius = 200;
constexpr double kNeedleSide = 15;
// Angle constants of the scale. The two turns are the unit's own, a little off pi and pi/2;
// the meter faces are drawn with them, so the ticks lie under the needles.
constexpr double kMeterAngleOffset = 0.24;
constexpr double kMeterAngleSpan = 0.48;
constexpr double kMeterPi = 3.141692653;
constexpr double kMeterHalfPi = 1.5708463265;

// Forward power the left needle can show: the full scale of each model.
constexpr float kForwardStop60W = 60;
constexpr float kForwardStop120W = 120;
// Reflected and input power stop at the end of their scale.
constexpr float kRightPowerStop = 60;
constexpr float kSwrStop = 100;

// SWR to meter position on the 60-step SWR scale: (SWR, position).
struct SwrPosition {
    float swr;
    float position;
};
constexpr int kConvSwrRows = 12;
extern const SwrPosition CONV_SWR[kConvSwrRows];

// Meter position 0..60 of an SWR: straight between the table's points, 0 below 1.0, 60 from
// 100 on.
float CalcolaSWR(float swr);
// dBm of a power in watts.
float ConvertW_to_dBm(float watts);

// Needle angle (radians) of value on a scale of fullScale: +0.754 at 0, -0.754 at full scale.
float MeterAngle(float value, int32_t fullScale);

struct NeedleTip {
    double x, y;
};
// Where the needle of pivot (pivotX, 260) at angle theta ends.
NeedleTip NeedleTipOf(int pivotX, float theta);
// Three lines from the pixels left of, on and right of the pivot to the tip (the tip's
// coordinates cut to whole pixels), into the draw picture; nothing for an angle that is not a
// finite number.
void DrawNeedle(Framebuffer* fb, int pivotX, float theta, uint8_t red, uint8_t green, uint8_t blue);

// The value the left needle shows: fwd, stopped at the full scale of the model.
float ForwardNeedleValue(const Works& works);

// Value text of a power as the meters write it: "%02.01fW", or with PowerUnits 1 "%02.01fdBm"
// ("---dBm" below 1 mW).
void PowerValueText(uint8_t powerUnits, float watts, char* text, size_t size);

// The peak needles' values: a new maximum is taken and held TimerPeakSec ms; once the hold is
// over the peak follows the reading, averaged with weight fattoremedia. CalcolaPwrPeak keeps
// the left peak (peakFwd, peakHoldFwd), CalcolaPwrPeak2 the right one.
void CalcolaPwrPeak(Works& works, float value);
void CalcolaPwrPeak2(Works& works, float value);
// One pass of the decay, elapsedMs after the last: while a peak is held its hold time runs
// down and, every PeakDecrementTime + 1 passes, the peak drops by PeakDecrement (floor 0).
void DecayPwrPeaks(Works& works, int32_t elapsedMs);
