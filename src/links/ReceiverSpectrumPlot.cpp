#include "links/ReceiverSpectrumPlot.h"

#include <algorithm>
#include <cmath>

#include "links/Spectrum.h"

namespace {

// Width of a sent byte: every second bin of the 4,096-point spectrum.
constexpr double kReceiverByteHz =
    Spectrum::kSampleRateHz / Spectrum::kMaxPoints * Spectrum::kSentStep;
// Where the centre frequency falls among the sent bytes (bin 2,048 of the spectrum).
constexpr double kReceiverCentreByte =
    (Spectrum::kMaxPoints / 2.0 - Spectrum::kWideFirstBin) / Spectrum::kSentStep;
constexpr double kPlotPointHz = kPlotSpanHz / kPlotFftValues;

// The byte at (or just above) the given offset from the centre.
int receiverByteFrom(double offsetHz) {
    return static_cast<int>(std::ceil(offsetHz / kReceiverByteHz + kReceiverCentreByte));
}

}  // namespace

void ReceiverSpectrumToDb(const uint8_t* bytes, float out[kPlotFftValues]) {
    constexpr int lastByte = Spectrum::kWideSent - 1;
    for (int k = 0; k < kPlotFftValues; ++k) {
        const double centreHz = (k - kPlotFftValues / 2) * kPlotPointHz;
        // The bytes whose frequencies lie in [centre - width/2, centre + width/2).
        const int first = std::clamp(receiverByteFrom(centreHz - kPlotPointHz / 2), 0, lastByte);
        const int last =
            std::clamp(receiverByteFrom(centreHz + kPlotPointHz / 2) - 1, first, lastByte);
        uint8_t peak = bytes[first];
        for (int i = first + 1; i <= last; ++i)
            peak = std::max(peak, bytes[i]);
        out[k] = static_cast<float>(peak) - 192.0f;  // each byte is dB + 192
    }
}
