// Any bytes as setup.txt: the reader must neither crash nor misbehave, and what it would
// save must read back to the very same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Setup.h"
#include "support/TestStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestStation station;
    Works& works = station.works();
    initSetup(works);
    ApplySetupText(works, std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string saved = FormatSetupText(works);
    initSetup(works);
    ApplySetupText(works, saved);
    const std::string again = FormatSetupText(works);
    if (again != saved) {
        std::fprintf(stderr, "saved:\n");
        std::fwrite(saved.data(), 1, saved.size(), stderr);
        std::fprintf(stderr, "\nread back and saved again:\n");
        std::fwrite(again.data(), 1, again.size(), stderr);
        std::abort();
    }
    return 0;
}
