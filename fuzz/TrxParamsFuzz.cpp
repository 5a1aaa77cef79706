// Any bytes as a parameter body of the transceiver (or of the remote peer's copy of it): the
// decoder must read only the body and the spectrum window must stay inside its bins.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "links/SerialFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TrxParams params{};
    static bool first = true;
    if (size > kSerialBodyMax) size = kSerialBodyMax;
    const std::vector<uint8_t> body(data, data + size);
    DecodeParameterBody(params, body.data(), static_cast<int>(body.size()), first);
    first = false;

    if (params.offsetHz < -524288 || params.offsetHz > 524287) std::abort();
    if (params.shiftHz < 0 || params.shiftHz > 4095) std::abort();
    const int start = SpectrumStart(params.mode, params.shiftHz, params.offsetHz);
    if (start < 0 || start > kSpectrumBins) std::abort();
    static uint8_t bins[kSpectrumBins], rotated[kSpectrumBins];
    RotateSpectrum(bins, start, rotated);
    return 0;
}
