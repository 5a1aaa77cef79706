/*
 * Checks the arithmetic behind the meters and the pixels it leads to. A reading is clipped to the
 * full scale of the model, turned into an angle, then into a needle tip and at last into drawn
 * lines; the geometry tests take this path step by step and compare its constants with those of
 * the picture tool. The peak tests drive an update and a decay call in turn, as one refresh pass
 * does, and depend on global settings that their fixture sets beforehand.
 */
#include "ui/Meters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/Works.h"
#include "display/Fb.h"
#include "support/TestStation.h"

namespace {

// Positions between two points of the scale are interpolated in a straight line: 1.25 lies halfway
// from 1.0 (0) to 1.5 (11) and gives 5.5, and 55 lies halfway from 10 (50) to 100 (60) and gives
// 55. Below 1 the position stays 0, above 100 it stays 60.
TEST(CalcolaSWR, MeterPositionOfAnSwr) {
    const struct {
        float swr, position;
    } cases[] = {
        {0.5f, 0},  {0.0f, 0},  {1.0f, 0}, {1.25f, 5.5f}, {1.5f, 11},       {2.0f, 20}, {2.5f, 25},
        {3.5f, 33}, {9.5f, 49}, {10, 50},  {55, 55},      {99, 59.888889f}, {100, 60},  {250, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swr);
        EXPECT_NEAR(CalcolaSWR(c.swr), c.position, 1e-4);
    }
}

// The value is 10 * log10(watts * 1000), so 100 W is 10 * log10(100000) = 50 and anything under 1
// mW is negative.
TEST(ConvertW_to_dBm, DecibelsOverOneMilliwatt) {
    EXPECT_NEAR(ConvertW_to_dBm(100), 50.0, 1e-5);
    EXPECT_NEAR(ConvertW_to_dBm(0.001f), 0.0, 1e-5);
    EXPECT_NEAR(ConvertW_to_dBm(1), 30.0, 1e-5);
    EXPECT_LT(ConvertW_to_dBm(0.0005f), 0);
}

TEST(PowerValueText, WattsAndDbmAsTheMetersWriteThem) {
    // Units 0 is watts, 1 is dBm. 7.25 is exact in binary, so one decimal is a tie that goes to
    // the even digit, 7.2. Zero has no logarithm and 0.5 mW would be negative: both show dashes,
    // while 1 mW still shows 0.0dBm.
    const struct {
        uint8_t units;
        float watts;
        const char* text;
    } cases[] = {
        {0, 150, "150.0W"}, {0, 0, "0.0W"},         {0, 7.25f, "7.2W"},    {1, 100, "50.0dBm"},
        {1, 0, "---dBm"},   {1, 0.0005f, "---dBm"}, {1, 0.001f, "0.0dBm"}, {1, 1, "30.0dBm"},
    };
    for (const auto& c : cases) {
        char text[32];
        PowerValueText(c.units, c.watts, text, sizeof text);
        // The cast matters for the message: a uint8_t would be streamed as a character, not as 0
        // or 1.
        EXPECT_STREQ(text, c.text) << int(c.units) << " " << c.watts;
    }
}

// Angles and tips worked out by hand from the scale's formula and its two turn constants.
TEST(MeterGeometry, AnglesAndTipsOfTheScaleEndsAndMiddle) {
    // The angle falls evenly from 0.75400624 at zero to its negative at full scale, and a positive
    // angle leans left. For 25 of 60 it is 0.75400624 - 25 * 1.50801248 / 60 = 0.12566771. The two
    // zero rows differ by 380 pixels in x, the distance between the pivots.
    const struct {
        int pivotX;
        float value;
        int32_t fullScale;
        double angle, tipX, tipY;
    } cases[] = {
        {kMeterLeftX, 0, 60, 0.75400624, 62.818064, 125.143330},
        {kMeterLeftX, 60, 60, -0.75400624, 357.180842, 125.144357},
        {kMeterLeftX, 30, 60, 0.0, 209.999250, 75.0},
        {kMeterLeftX, 120, 120, -0.75400624, 357.180842, 125.144357},
        {kMeterRightX, 0, 60, 0.75400624, 442.818064, 125.143330},
        {kMeterRightX, 25, 60, 0.12566771, 563.051757, 76.458779},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const float theta = MeterAngle(c.value, c.fullScale);
        EXPECT_NEAR(theta, c.angle, 1e-6);
        const NeedleTip tip = NeedleTipOf(c.pivotX, theta);
        EXPECT_NEAR(tip.x, c.tipX, 1e-4);
        EXPECT_NEAR(tip.y, c.tipY, 1e-4);
    }
}

// 150 W on the 60 W model: the needle rests at full scale while the text says 150.0W.
TEST(MeterGeometry, ForwardNeedleStopsAtTheFullScaleOfTheModel) {
    TestStation station;
    Works& works = station.works();
    // The model is a character, '0' or '1', not a number; it selects a full scale of 60 or 120.
    const struct {
        uint8_t model;
        float fwd, shown;
    } cases[] = {
        {'0', 150, 60}, {'0', 45, 45}, {'1', 150, 120}, {'1', 100, 100}, {'0', 60, 60},
    };
    for (const auto& c : cases) {
        works.powerModel = c.model;
        works.fwd = c.fwd;
        EXPECT_FLOAT_EQ(ForwardNeedleValue(works), c.shown) << c.model << " " << c.fwd;
    }
    works.powerModel = '0';
    works.fwd = 150;
    EXPECT_NEAR(MeterAngle(ForwardNeedleValue(works), number_ofStep_meter_FWD), -0.75400624, 1e-6);
    char text[32];
    PowerValueText(0, works.fwd, text, sizeof text);
    EXPECT_STREQ(text, "150.0W");
}

// The mid-scale needle ends at (209, 74): its tip, 209.99925 / 74.99999998, is cut to whole
// pixels, and the three lines start at x 209, 210 and 211 of the pivot row.
TEST(MeterGeometry, NeedleIsThreeLinesFromThePivotToTheCutTip) {
    TestStation station;
    Works& works = station.works();
    auto fb = fbInit(works);
    ASSERT_NE(fb, nullptr);
    std::fill(fb->draw, fb->draw + fb->memSize, 0);
    DrawNeedle(fb.get(), kMeterLeftX, MeterAngle(30, 60), 255, 0, 0);
    // A pixel is stored blue first, so red is byte 2.
    auto red = [&](int x, int y) {
        const uint8_t* p = fb->draw + y * fb->lineSize + x * fb->pixelSize;
        return p[2] == 255 && p[1] == 0 && p[0] == 0;
    };
    for (int x : {209, 210, 211})
        EXPECT_TRUE(red(x, kMeterPivotY)) << x;
    // The lines meet in one pixel at the tip, so its right neighbour stays black; at the pivot row
    // 208 and 212 stay black, which fixes the width at three.
    EXPECT_TRUE(red(209, 74));
    EXPECT_FALSE(red(210, 74));
    EXPECT_FALSE(red(209, 73));
    EXPECT_FALSE(red(212, kMeterPivotY));
    EXPECT_FALSE(red(208, kMeterPivotY));
}

// A reading that is no number draws no needle (and converts no NaN to a pixel).
TEST(MeterGeometry, NeedleOfAReadingThatIsNoNumberIsNotDrawn) {
    TestStation station;
    Works& works = station.works();
    auto fb = fbInit(works);
    ASSERT_NE(fb, nullptr);
    std::fill(fb->draw, fb->draw + fb->memSize, 0);
    // The clip to full scale has to let NaN through: were it turned into 60, a needle would appear
    // at the right end.
    works.fwd = NAN;
    DrawNeedle(fb.get(), kMeterLeftX, MeterAngle(ForwardNeedleValue(works), 60), 255, 0, 0);
    // A full scale of 0 makes the division infinite, so the angle is not finite either.
    DrawNeedle(fb.get(), kMeterRightX, MeterAngle(30, 0), 255, 0, 0);
    EXPECT_TRUE(std::all_of(fb->draw, fb->draw + fb->memSize, [](uint8_t b) { return b == 0; }));
}

// The picture tool draws the meter faces; its ticks lie under the needles only while it uses
// the same numbers.
TEST(MeterGeometry, PictureToolDrawsTheFacesWithTheSameNumbers) {
    // The path starts from __FILE__, so the test needs the source tree at run time.
    const std::filesystem::path tool =
        std::filesystem::path(__FILE__).parent_path() / "../../tools/make_pictures.py";
    std::ifstream in(tool);
    ASSERT_TRUE(in) << tool;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Returns the first captured group. A pattern that is not found gives NaN, which equals
    // nothing, so the comparison fails as well instead of std::stod throwing on an empty text.
    auto number = [&](const std::string& pattern) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(text, m, std::regex(pattern))) << pattern;
        return m.empty() ? NAN : std::stod(m[1].str());
    };
    EXPECT_EQ(number(R"(PIVOT_Y = (\d+))"), kMeterPivotY);
    EXPECT_EQ(number(R"(LEFT_X, RIGHT_X = (\d+))"), kMeterLeftX);
    EXPECT_EQ(number(R"(LEFT_X, RIGHT_X = \d+, (\d+))"), kMeterRightX);
    EXPECT_EQ(number(R"(RADIUS, SIDE = (\d+))"), kNeedleRadius);
    EXPECT_EQ(number(R"(RADIUS, SIDE = \d+, (\d+))"), kNeedleSide);
    // The comparison is exact: a constant shortened by a digit on one side is a failure.
    EXPECT_EQ(number(R"(K_PI, K_HALF_PI = ([\d.]+))"), kMeterPi);
    EXPECT_EQ(number(R"(K_PI, K_HALF_PI = [\d.]+, ([\d.]+))"), kMeterHalfPi);
    EXPECT_EQ(number(R"(return \(([\d.]+) - v \* [\d.]+ / full_scale\))"), kMeterAngleOffset);
    EXPECT_EQ(number(R"(return \([\d.]+ - v \* ([\d.]+) / full_scale\))"), kMeterAngleSpan);

    std::smatch table;
    ASSERT_TRUE(std::regex_search(text, table, std::regex(R"(CONV_SWR = \[([^\]]*)\])")));
    // Must stay a named string, because the regex iterator below points into it.
    const std::string pairs = table[1].str();
    const std::regex pair(R"(\(([\d.]+), (\d+)\))");
    int k = 0;
    for (auto it = std::sregex_iterator(pairs.begin(), pairs.end(), pair);
         it != std::sregex_iterator(); ++it, ++k) {
        // Stops before CONV_SWR is read past its end when the tool has more rows.
        ASSERT_LT(k, kConvSwrRows);
        EXPECT_FLOAT_EQ(std::stof((*it)[1].str()), CONV_SWR[k].swr) << k;
        EXPECT_FLOAT_EQ(std::stof((*it)[2].str()), CONV_SWR[k].position) << k;
    }
    // Catches a tool with fewer rows, and also rows the pattern skips, such as one with a
    // fractional position.
    EXPECT_EQ(k, kConvSwrRows);
}

// One refresh pass of the peak: the reading, then the decay of a pass of 100 ms.
struct PeakPass {
    int pass;
    float peak;
};

class PeakSequence : public ::testing::Test {
  protected:
    void SetUp() override {
        // In milliseconds: with passes of 100 ms the hold covers passes 1 to 30, so pass 30 still
        // shows a held 35.
        TimerPeakSec = 3000;
        PeakDecrementTime = 1;
        PeakDecrement = 1.0;
        // Weight of the old peak against a weight of 1 for the reading once the hold is over: pass
        // 31 gives (35 * 2 + 10) / 3 = 26.6667, pass 32 gives (26.6667 * 2 + 10) / 3 = 21.1111.
        fattoremedia = 2;
    }
    // The settings are globals that outlive the fixture, hence the call after every test, even a
    // failed one.
    void TearDown() override { InitGlobalVar(works); }

    // Runs passes up to and including last; true when every listed pass shows its peak.
    void run(void (*update)(Works&, float), std::atomic<float>& peak, float first, float reading,
             const std::vector<PeakPass>& expected) {
        // Index of the next row to check. Rows must be in rising order of pass, starting at 1 or
        // later and without duplicates; a row whose pass has gone by would keep the loop running
        // forever.
        size_t next = 0;
        for (int pass = 1; next < expected.size(); ++pass) {
            update(works, pass == 1 ? first : reading);
            // Decay comes after the update, so the peaks listed are those left at the end of the
            // pass.
            DecayPwrPeaks(works, 100);
            if (expected[next].pass == pass) {
                EXPECT_NEAR(peak.load(), expected[next].peak, 1e-3) << "pass " << pass;
                ++next;
            }
        }
    }

    // Declared before works, which is bound to it during construction.
    TestStation station;
    Works& works = station.works();
};

// A new peak of 50 W is held 3 s, dropping by 1 every second pass; then it follows the
// reading of 10 W with weight 2.
const std::vector<PeakPass> kHoldThenFollow = {
    {1, 50},  {2, 49},  {3, 49},        {4, 48},        {10, 45},
    {29, 36}, {30, 35}, {31, 26.6667f}, {32, 21.1111f}, {40, 10.4335f},
};

TEST_F(PeakSequence, LeftPeakHoldsDecaysThenFollowsTheReading) {
    run(CalcolaPwrPeak, works.peakFwd, 50, 10, kHoldThenFollow);
    EXPECT_EQ(works.peakRight.load(), 0);  // the right peak is not touched
}

TEST_F(PeakSequence, RightPeakHoldsDecaysThenFollowsTheReading) {
    run(CalcolaPwrPeak2, works.peakRight, 50, 10, kHoldThenFollow);
    EXPECT_EQ(works.peakFwd.load(), 0);
}

// Ten passes drop the peak five times. The new 48 is below the first 50 but above the decayed 45,
// so it is the decayed peak that a reading has to beat.
TEST_F(PeakSequence, AHigherReadingDuringTheHoldIsTakenAndHeldAnew) {
    CalcolaPwrPeak(works, 50);
    for (int i = 0; i < 10; ++i)
        DecayPwrPeaks(works, 100);  // 45 W, 2 s of hold left
    CalcolaPwrPeak(works, 48);
    EXPECT_FLOAT_EQ(works.peakFwd, 48);
    // The full hold is back, not the 2000 ms that were left.
    EXPECT_EQ(works.peakHoldFwd, 3000);
}

// With a drop of 30 on every second pass, 50 becomes 20 at pass 2; pass 4 would give -10 and must
// give 0, and pass 6 must leave it there.
TEST_F(PeakSequence, DecayStopsAtZero) {
    PeakDecrement = 30;
    CalcolaPwrPeak2(works, 50);
    for (int i = 0; i < 6; ++i)
        DecayPwrPeaks(works, 100);
    EXPECT_EQ(works.peakRight.load(), 0);
}

}  // namespace
