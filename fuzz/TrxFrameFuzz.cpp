// Any bytes as a frame head and spectrum: the length digits decode inside four hex digits, and
// every dB value comes from a received byte or the floor.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "links/SerialFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4) {
        char text[5];
        const int length = DecodeFrameLength(data, text);
        if (length < 0 || length > 0xFFFF || text[4] != '\0') std::abort();
    }
    const std::vector<uint8_t> spectrum(data, data + size);
    float db[854];
    SpectrumToDb(spectrum.data(), static_cast<int>(spectrum.size()), db);
    for (float value : db)
        if (value < -192.0f || value > 63.0f) std::abort();
    return 0;
}
