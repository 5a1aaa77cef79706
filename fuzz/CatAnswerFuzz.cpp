// Any five bytes as an answer to the CAT poll: a frequency of eight decimal digits of 10 Hz, or
// a rejection.
#include <cstdint>
#include <cstdlib>

#include "links/CatFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int32_t hz = CatAnswerFrequency(data);
    if (hz == -1) return 0;
    if (hz < 0 || hz > 999'999'990 || hz % 10 != 0) std::abort();
    return 0;
}
