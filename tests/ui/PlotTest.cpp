#include "ui/Plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/Works.h"
#include "display/DisplayFixture.h"
#include "display/Graph.h"
#include "display/TTF.h"
#include "links/Serial.h"
#include "links/Spectrum.h"
#include "ui/PanelState.h"

namespace {

struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kBack{10, 20, 30};
constexpr Rgb kLabel{180, 180, 180};
constexpr Rgb kLine{120, 120, 120};
constexpr Rgb kTrace{250, 0, 150};
constexpr Rgb kOrange{250, 150, 0};

// The grid rectangle of both views (688 px wide, 170 px high).
constexpr int kLeft = 70, kRight = 758, kTop = 60, kBottom = 230;

class Plot : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        LoadStationFonts(works());
        InitGrid(works());
        showView(4);
        works().freq = 14070000;
    }
    Works& works() { return station.works(); }
    Framebuffer& fb() { return station.fb(); }

    void showView(int view) {
        works().workView = view;
        SetPlotLayout(works(), view);
    }
    void fillSpectrum(float level) {
        for (float& v : works().plotData->spectrum)
            v = level;
    }
    void clear() { station.fill(fb().draw, kBack.red, kBack.green, kBack.blue); }
    Rgb at(const std::vector<uint8_t>& picture, int x, int y) {
        const uint8_t* p = picture.data() + y * fb().lineSize + x * fb().pixelSize;
        return {p[2], p[1], p[0]};
    }
    std::vector<uint8_t> drawGrid() {
        clear();
        DrawGrid(works());
        return station.drawCopy();
    }
    // Pixels of a that differ from b, outside the grid rectangle.
    int differencesOutsideGrid(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (int y = 0; y < fb().height; ++y)
            for (int x = 0; x < fb().width; ++x) {
                const bool inside = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
                if (!inside && !(at(a, x, y) == at(b, x, y))) ++count;
            }
        return count;
    }
    // Trace pixels off the given row.
    int tracePixelsOffRow(const std::vector<uint8_t>& picture, int row) {
        int count = 0;
        for (int y = 0; y < fb().height; ++y)
            for (int x = 0; x < fb().width; ++x)
                if (y != row && at(picture, x, y) == kTrace) ++count;
        return count;
    }

    DisplayStation station;
};

TEST_F(Plot, InitGridDerivesTheGridRectangle) {
    const Works& w = works();
    EXPECT_EQ(w.r_x, 43);
    EXPECT_EQ(w.r_y, 17);
    EXPECT_EQ(w.bound_left, 70);
    EXPECT_EQ(w.bound_right, 758);
    EXPECT_EQ(w.b_top, 60);
    EXPECT_EQ(w.b_bottom, 230);
    EXPECT_EQ(w.RefLevel, -110);
    EXPECT_EQ(w.RefPos, 0);
    EXPECT_EQ(w.PointDiv, 10);
    EXPECT_EQ(w.LabelBorder, 4);
}

TEST_F(Plot, ViewsSetTheirLayout) {
    const struct {
        int view, divX, spanHz, points;
    } cases[] = {{5, 8, 80000, 427}, {4, 16, 160000, 854}};
    for (const auto& c : cases) {
        SetPlotLayout(works(), c.view);
        EXPECT_EQ(works().divX, c.divX) << c.view;
        EXPECT_EQ(works().plotSpanHz, c.spanHz) << c.view;
        EXPECT_EQ(works().xRangeEnd, c.points) << c.view;
        EXPECT_EQ(works().divY, 10) << c.view;
    }
    SetPlotLayout(works(), 1);  // a meter view keeps the last plot layout
    EXPECT_EQ(works().divX, 16);
}

// The labels are drawn where the engine draws these texts, and nothing else lies outside the
// grid; the grid lines lie on their divisions.
TEST_F(Plot, GridLabelsOfBothViews) {
    const struct {
        const char* name;
        int view;
        int refPos;
        std::vector<std::string> dbLabels;   // top line first
        std::vector<std::string> khzLabels;  // left line first
        int divisionWidth;
    } cases[] = {
        {"wide",
         4,
         0,
         {"-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80", "-90", "-100", "-110"},
         {"-80", "-70", "-60", "-50", "-40", "-30", "-20", "-10", "0", "+10", "+20", "+30", "+40",
          "+50", "+60", "+70", "+80"},
         43},
        {"narrow",
         5,
         0,
         {"-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80", "-90", "-100", "-110"},
         {"-40", "-30", "-20", "-10", "0", "+10", "+20", "+30", "+40"},
         86},
        {"reference two divisions up",
         4,
         2,
         {"-30", "-40", "-50", "-60", "-70", "-80", "-90", "-100", "-110", "-120", "-130"},
         {"-80", "-70", "-60", "-50", "-40", "-30", "-20", "-10", "0", "+10", "+20", "+30", "+40",
          "+50", "+60", "+70", "+80"},
         43},
    };
    fillSpectrum(-200);  // the trace lies on the bottom line
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showView(c.view);
        works().RefPos = c.refPos;
        const auto drawn = drawGrid();

        clear();
        putString(8, 35, 43, "dBm", 180, 180, 180, &fb());
        for (size_t i = 0; i < c.dbLabels.size(); ++i)
            putString(6, 35, kTop + 17 * static_cast<int>(i), c.dbLabels[i].c_str(), 180, 180, 180,
                      &fb());
        for (size_t i = 0; i < c.khzLabels.size(); ++i) {
            const int x = kLeft + c.divisionWidth * static_cast<int>(i);
            putString(6, c.khzLabels[i] == "0" ? x : x - 10, 243, c.khzLabels[i].c_str(), 180, 180,
                      180, &fb());
        }
        putString(4, 339, 52, "14.070MHz", 250, 150, 0, &fb());
        const auto expected = station.drawCopy();
        EXPECT_EQ(differencesOutsideGrid(drawn, expected), 0);

        for (size_t i = 0; i < c.khzLabels.size(); ++i)
            EXPECT_EQ(at(drawn, kLeft + c.divisionWidth * static_cast<int>(i), 65), kLine) << i;
        EXPECT_EQ(at(drawn, kLeft + c.divisionWidth * static_cast<int>(c.khzLabels.size()), 65),
                  kBack);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(at(drawn, kLeft + 5, kTop + 17 * i), kLine) << i;
        EXPECT_EQ(at(drawn, kLeft + 5, kTop + 17 * 10), kTrace);
        EXPECT_EQ(at(drawn, kLeft + 5, kTop + 8), kBack);
    }
}

TEST_F(Plot, LevelsBeyondTheScaleStayOnItsLines) {
    const struct {
        const char* name;
        int view;
        float level;
        double offset;
        int row;
        int lastX;  // the last point: 853 of 854 or 426 of 427
    } cases[] = {
        {"above maxDb, wide", 4, 20.0f, 0, kTop, 757},
        {"above maxDb, narrow", 5, -9.0f, 0, kTop, 756},
        {"below minDb, wide", 4, -111.0f, 0, kBottom, 757},
        {"below minDb, narrow", 5, -192.0f, 0, kBottom, 756},
        {"offset lifts the level", 4, -115.0f, 10.0, 221, 757},  // -105 dB: 5 dB over the bottom
        {"offset past the top", 4, -20.0f, 15.0, kTop, 757},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showView(c.view);
        works().OffsetPlot = c.offset;
        fillSpectrum(c.level);
        const auto drawn = drawGrid();
        for (int x = kLeft; x <= c.lastX; ++x)
            ASSERT_EQ(at(drawn, x, c.row), kTrace) << x;
        EXPECT_NE(at(drawn, c.lastX + 1, c.row), kTrace);
        EXPECT_EQ(tracePixelsOffRow(drawn, c.row), 0);
    }
}

TEST_F(Plot, NarrowViewDrawsTheMiddlePointsOfTheSpectrum) {
    auto& spectrum = works().plotData->spectrum;
    for (int i = 0; i < 1024; ++i)
        spectrum[i] = (i >= 213 && i <= 639) ? 0.0f : -150.0f;
    showView(5);
    const auto narrow = drawGrid();
    EXPECT_EQ(tracePixelsOffRow(narrow, kTop), 0);
    EXPECT_EQ(at(narrow, 400, kTop), kTrace);

    showView(4);  // the wide view starts at point 0, on the bottom line
    const auto wide = drawGrid();
    EXPECT_EQ(at(wide, kLeft + 1, kBottom), kTrace);
    EXPECT_EQ(at(wide, 400, kTop), kTrace);  // point 427 is in the middle
}

TEST_F(Plot, TheTraceFollowsTheStoredSpectrum) {
    // A rising ramp: every point one dB over the last, so the trace climbs the whole grid.
    auto& spectrum = works().plotData->spectrum;
    for (int i = 0; i < 1024; ++i)
        spectrum[i] = -110.0f + i * (100.0f / 853);
    const auto drawn = drawGrid();
    EXPECT_EQ(at(drawn, kLeft, kBottom), kTrace);
    EXPECT_EQ(at(drawn, 231, 190), kTrace);  // point 200, at -86.55 dB
    EXPECT_EQ(at(drawn, 757, kTop), kTrace);
    EXPECT_NE(at(drawn, 231, kBottom), kTrace);
    EXPECT_NE(at(drawn, 231, 186), kTrace);
}

// The link thread stores spectra while the refresh draws them; the last one stored is drawn.
TEST_F(Plot, DrawingWhileTheLinkStoresSpectra) {
    std::vector<uint8_t> low(1024, 192 - 150), high(1024, 192 + 10);
    std::thread link([&] {
        for (int frame = 0; frame < 200; ++frame)
            storeFFT(works(), 1024, (frame % 2 != 0 ? high : low).data());
    });
    for (int pass = 0; pass < 10; ++pass)
        DrawGrid(works());
    link.join();
    const auto drawn = drawGrid();
    EXPECT_EQ(at(drawn, 400, kTop), kTrace);
    EXPECT_EQ(tracePixelsOffRow(drawn, kTop), 0);
}

// One transfer of the receiver: complex tones at their offsets from the centre frequency, as
// the stream hands them to the spectrum (interleaved I, Q at 192,000 pairs a second).
struct ReceiverTone {
    double offsetHz;
    double amplitude;  // share of full scale
};
std::vector<float> receiverBlock(const std::vector<ReceiverTone>& tones) {
    std::vector<float> x(2 * Spectrum::kMaxPoints);
    for (int n = 0; n < Spectrum::kMaxPoints; ++n)
        for (const ReceiverTone& tone : tones) {
            const double phase = 2 * std::numbers::pi * tone.offsetHz * n / Spectrum::kSampleRateHz;
            x[2 * n] += static_cast<float>(tone.amplitude * std::cos(phase));
            x[2 * n + 1] += static_cast<float>(tone.amplitude * std::sin(phase));
        }
    return x;
}

// A peak of the drawn trace, read back through the grid's own kHz and dB scales.
struct DrawnPeak {
    double khz, db;
};

// The receiver's wide spectrum (1,706 bytes, the default Enable1600) on the operator's plot:
// each tone's peak stands at its offset on the kHz scale and at its level on the dB scale, and
// nothing else rises from the floor, over the whole span of both views.
TEST_F(Plot, TheReceiversWideSpectrumShowsItsTonesAtTheirOffsets) {
    const struct {
        const char* name;
        int view;
        double spanKhz;
        std::vector<ReceiverTone> tones;
    } cases[] = {
        {"wide",
         4,
         160,
         {{-78000, 0.001},
          {-40000, 0.001},
          {-25000, 0.003},
          {-10000, 0.01},
          {30000, 0.003},
          {62500, 0.01},
          {78000, 0.001}}},
        {"narrow", 5, 80, {{-36000, 0.003}, {-25000, 0.001}, {-10000, 0.01}, {30000, 0.003}}},
    };
    Spectrum spectrum;
    ASSERT_TRUE(spectrum.allocate(station.log()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int sent = spectrum.compute(receiverBlock(c.tones).data(), '1');
        ASSERT_EQ(sent, Spectrum::kWideSent);
        storeFFT(works(), sent, spectrum.sent());
        showView(c.view);
        const auto drawn = drawGrid();

        // The top of the trace in every column, as dB on the grid's scale (-110 ... -10).
        const auto levelAt = [&](int x) {
            for (int y = kTop; y <= kBottom; ++y)
                if (at(drawn, x, y) == kTrace) return -10.0 - 100.0 * (y - kTop) / (kBottom - kTop);
            return -200.0;
        };
        // Runs of columns above -80 dB are peaks; each is where its run is highest.
        std::vector<DrawnPeak> peaks;
        for (int x = kLeft; x <= kRight; ++x) {
            if (levelAt(x) <= -80) continue;
            int best = x;
            for (; x <= kRight && levelAt(x) > -80; ++x)
                if (levelAt(x) > levelAt(best)) best = x;
            peaks.push_back(
                {(best - kLeft) * c.spanKhz / (kRight - kLeft) - c.spanKhz / 2, levelAt(best)});
        }
        std::string found;
        for (const DrawnPeak& peak : peaks)
            found += " " + std::to_string(peak.khz) + " kHz at " + std::to_string(peak.db) + " dB;";
        ASSERT_EQ(peaks.size(), c.tones.size()) << "peaks:" << found;
        for (size_t i = 0; i < peaks.size(); ++i) {
            const ReceiverTone& tone = c.tones[i];
            EXPECT_NEAR(peaks[i].khz, tone.offsetHz / 1000, 0.4) << tone.offsetHz;
            // Full scale reads 0 dB; a tone's level is its share through the window's gain. The
            // bytes sent are every second bin, so a tone on a bin left out reads up to 3 dB less.
            EXPECT_NEAR(peaks[i].db, 20 * std::log10(tone.amplitude * 2 * 0.35875) - 1.5, 2.5)
                << tone.offsetHz;
        }
    }
}

// The transceiver's spectrum keeps its layout: point k is byte k + 85 of what arrived.
TEST_F(Plot, TheTransceiversSpectrumKeepsItsLayout) {
    for (const int total : {854, 1024}) {
        SCOPED_TRACE(total);
        std::vector<uint8_t> bytes(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i)
            bytes[i] = static_cast<uint8_t>(i % 200);
        storeFFT(works(), total, bytes.data());
        const float* values = works().plotData->spectrum;
        for (int k = 0; k < 854; ++k) {
            const float expected = k + 85 < total ? static_cast<float>((k + 85) % 200) - 192 : -192;
            ASSERT_FLOAT_EQ(values[k], expected) << k;
        }
    }
}

TEST_F(Plot, NothingIsDrawnWhileAPageCoversTheScreen) {
    works().viewFlags = kViewFlagStatus;
    clear();
    const auto before = station.drawCopy();
    DrawGrid(works());
    EXPECT_EQ(station.drawCopy(), before);
}

TEST_F(Plot, FrequencyTexts) {
    const struct {
        int32_t freq;
        int view;
        const char* text;  // nullptr: nothing drawn
        Rgb colour;
    } cases[] = {
        {14070000, 4, "14.070MHz", kOrange},
        {7000, 5, "7.000kHz", kOrange},
        {1000000, 4, "1.000MHz", kOrange},
        {999999, 4, "999.999kHz", kOrange},
        {1000, 4, "1.000kHz", kOrange},
        {999, 4, "999Hz", kOrange},
        {1, 4, "1Hz", kOrange},
        {14070000, 1, "14.070MHz", Rgb{0, 0, 0}},
        {3573000, 3, "3.573MHz", Rgb{0, 0, 0}},
        {0, 4, nullptr, kOrange},
        {-5, 4, nullptr, kOrange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freq);
        works().freq = c.freq;
        works().workView = c.view;
        clear();
        DrawFreq(works());
        const auto drawn = station.drawCopy();
        clear();
        if (c.text != nullptr)
            putString(4, 339, 52, c.text, c.colour.red, c.colour.green, c.colour.blue, &fb());
        EXPECT_TRUE(drawn == station.drawCopy());
    }
}

TEST_F(Plot, CalculatePointEdges) {
    const struct {
        const char* name;
        int view;
        double minDb, maxDb;
        int index;
        double level;
        float x, y;
    } cases[] = {
        {"first point at minDb", 4, -110, -10, 0, -110, 70.0f, 230.0f},
        {"last point at maxDb", 4, -110, -10, 854, -10, 758.0f, 60.0f},
        {"middle", 4, -110, -10, 427, -60, 414.0f, 145.0f},
        {"fraction of a pixel", 4, -110, -10, 1, -59.95, 70.805621f, 144.915f},
        {"above maxDb", 4, -110, -10, 100, 50, 150.56206f, 60.0f},
        {"below minDb", 4, -110, -10, 100, -300, 150.56206f, 230.0f},
        {"narrow last point", 5, -110, -10, 427, -110, 758.0f, 230.0f},
        {"narrow second point", 5, -110, -10, 1, -10, 71.611241f, 60.0f},
        {"shifted scale", 4, -130, -30, 0, -30, 70.0f, 60.0f},
        {"empty scale, level over it", 4, -110, -110, 0, -100, 70.0f, 60.0f},
        {"empty scale, level on it", 4, -110, -110, 0, -110, 70.0f, 230.0f},
        {"level not a number", 4, -110, -10, 0, std::nan(""), 70.0f, 230.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlotLayout(works(), c.view);
        const PlotPoint p = CalculatePoint(works(), c.minDb, c.maxDb, c.index, c.level);
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
}

TEST(PlotRecord, TheStationPointsAtTwoZeroedArrays) {
    TestStation station;
    const PlotRecord* plot = station.works().plotData;
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(sizeof plot->spectrum / sizeof plot->spectrum[0], 1024u);
    ASSERT_EQ(sizeof plot->second / sizeof plot->second[0], 1024u);
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(plot->spectrum[i], 0.0f) << i;
        EXPECT_EQ(plot->second[i], 0.0f) << i;
    }
}

}  // namespace
