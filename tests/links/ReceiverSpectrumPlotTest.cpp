#include "links/ReceiverSpectrumPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "links/Spectrum.h"

namespace {

// The plot points of a wide spectrum whose bytes are all on the floor but one.
std::vector<int> pointsRaisedBy(int byte) {
    std::vector<uint8_t> bytes(Spectrum::kWideSent, 0);
    bytes[byte] = 192 - 20;
    float out[kPlotFftValues];
    ReceiverSpectrumToDb(bytes.data(), out);
    std::vector<int> raised;
    for (int k = 0; k < kPlotFftValues; ++k) {
        if (out[k] == -20.0f)
            raised.push_back(k);
        else
            EXPECT_EQ(out[k], -192.0f) << k;
    }
    return raised;
}

// Every byte of the wide spectrum (93.75 Hz each, the centre between bytes 853 and 854) shows on
// exactly one plot point: the one whose 187.35 Hz (160 kHz / 854) holds the byte's frequency.
TEST(ReceiverSpectrumPlot, EveryByteLandsOnThePointOfItsFrequency) {
    for (int byte = 0; byte < Spectrum::kWideSent; ++byte) {
        const std::vector<int> raised = pointsRaisedBy(byte);
        ASSERT_EQ(raised.size(), 1u) << byte;
        const double offsetHz = (byte - 853.5) * 93.75;
        const double point = offsetHz / (160000.0 / 854) + 427;
        EXPECT_LE(std::abs(raised[0] - point), 0.5) << byte;
    }
}

TEST(ReceiverSpectrumPlot, EdgesAndCentre) {
    const struct {
        int byte, point;
    } cases[] = {{0, 0},     {1, 0},     {2, 1},      {852, 426}, {853, 427},
                 {854, 427}, {855, 428}, {1704, 853}, {1705, 853}};
    for (const auto& c : cases) {
        const std::vector<int> raised = pointsRaisedBy(c.byte);
        ASSERT_EQ(raised.size(), 1u) << c.byte;
        EXPECT_EQ(raised[0], c.point) << c.byte;
    }
}

// Two bytes share a point: it shows the higher, whichever side it is on.
TEST(ReceiverSpectrumPlot, APointShowsTheHigherOfItsBytes) {
    for (const int high : {853, 854}) {
        std::vector<uint8_t> bytes(Spectrum::kWideSent, 192 - 100);
        bytes[853] = 192 - 60;
        bytes[854] = 192 - 60;
        bytes[high] = 192 - 30;
        float out[kPlotFftValues];
        ReceiverSpectrumToDb(bytes.data(), out);
        EXPECT_EQ(out[427], -30.0f) << high;
        EXPECT_EQ(out[426], -100.0f) << high;
        EXPECT_EQ(out[428], -100.0f) << high;
    }
}

}  // namespace
