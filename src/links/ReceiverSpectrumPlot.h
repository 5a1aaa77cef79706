#pragma once

#include <cstdint>

#include "links/LinkState.h"

// The plot's spectrum array spans this much around the station frequency: point
// kPlotFftValues / 2 is the centre, and each point is kPlotSpanHz / kPlotFftValues wide.
constexpr double kPlotSpanHz = 160000.0;

// The receiver's wide spectrum (Spectrum::kWideSent bytes, dB + 192, bins of 93.75 Hz centred
// between bytes 852 and 853) as the plot's points in dB. A point is twice as wide as a byte:
// it takes the highest byte within its width, so a tone between two points keeps its level.
void ReceiverSpectrumToDb(const uint8_t* bytes, float out[kPlotFftValues]);
