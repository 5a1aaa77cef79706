// Any bytes as UTF-8: every step moves forward inside the text, and what is called valid is a
// Unicode scalar value.
#include <cstdint>
#include <cstdlib>

#include "display/UTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t position = 0;
    int valid = 0;
    uint32_t codePoint = 0;
    for (;;) {
        const size_t before = position;
        if (utf8_get_next_char(data, size, &position, &valid, &codePoint) != 1) break;
        if (position <= before || position > size || position - before > 4) std::abort();
        if (valid && (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) {
            std::abort();
        }
        if (!valid && codePoint != 0) std::abort();
    }
    if (position != size) std::abort();
    return 0;
}
