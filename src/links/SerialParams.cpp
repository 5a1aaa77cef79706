#include <mutex>
#include <system_error>

#include "core/Works.h"
#include "links/ReceiverSpectrumPlot.h"
#include "links/Serial.h"
#include "links/SerialFrames.h"
#include "links/Spectrum.h"

namespace {

// Runs change under serMut; a mutex that is missing or cannot be taken skips the change.
template <typename Change>
void underSerMut(Works& works, Change change) {
    if (works.serMut == nullptr || works.trxParams == nullptr) {
        LogPrintf(*works.sys.log, kLogError, "serMut mutex cannot be locked");
        return;
    }
    std::unique_lock<std::mutex> lock(*works.serMut, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error&) {
        LogPrintf(*works.sys.log, kLogError, "serMut mutex cannot be locked");
        return;
    }
    change();
}

}  // namespace

void storeParameters(Works& works, int length, const uint8_t* body) {
    underSerMut(works, [&] {
        DecodeParameterBody(*works.trxParams, body, length, !works.trxParamsZeroed);
        works.trxParamsZeroed = true;
    });
}

void getParameters(TrxParams& destination, Works& works) {
    underSerMut(works, [&] { destination = *works.trxParams; });
}

void storeFFT(Works& works, int total, const uint8_t* bytes) {
    if (works.plotData == nullptr) return;
    float values[kPlotFftValues];
    // Only the receiver's wide spectrum has this many bytes (a transceiver's has at most 1,024):
    // it is drawn at its own scale. Every other size keeps the transceiver's layout.
    if (total == Spectrum::kWideSent)
        ReceiverSpectrumToDb(bytes, values);
    else
        SpectrumToDb(bytes, total, values);
    underSerMut(works, [&] {
        for (int k = 0; k < kPlotFftValues; ++k)
            works.plotData->spectrum[k] = values[k];
    });
}
