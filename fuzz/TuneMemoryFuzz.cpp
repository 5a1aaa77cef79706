// Tune memory files: any text gives a table of 5000 cells, and the file saved from it loads
// back to the same cells.
#include <cstdlib>
#include <cstring>

#include "FuzzStation.h"
#include "tuner/TuneMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Works& works = FuzzWorks();
    const TuneTable cells =
        ParseTabAtu(works, {reinterpret_cast<const char*>(data), size}, "atu_ant1.txt");
    if (cells.size() != static_cast<size_t>(kTuneCells)) std::abort();
    const TuneTable again = ParseTabAtu(works, FormatTabAtu(cells), "atu_ant1.txt");
    for (int i = 0; i < kTuneCells; ++i) {
        const TuneCell& a = cells[i];
        const TuneCell& b = again[i];
        if (a.valid == 0) {
            if (b.valid != 0) std::abort();
        } else if (std::memcmp(&a, &b, sizeof a) != 0) {
            std::abort();
        }
    }
    return 0;
}
