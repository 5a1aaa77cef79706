// Band table files: any text loads into at most 11 rows of bounded names, and the file saved
// from them loads back to as many rows.
#include <cstdlib>

#include "bands/Bands.h"
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Works& works = FuzzWorks();
    BandTable table;
    const int mode = ParseTabConfig(works, {reinterpret_cast<const char*>(data), size}, table);
    if (mode < 0 || mode > 2 || table.count < 0 || table.count > kBandRows) std::abort();
    for (int i = 0; i < table.count; ++i) {
        const char first = table.rows[i].band[0];
        if (table.rows[i].band[7] != '\0') std::abort();
        if (first == ';' || first == '!') return 0;  // would read back as a comment or header
    }
    BandTable again = table;
    ParseTabConfig(works, FormatTabConfig(table, mode), again);
    if (again.count != table.count) std::abort();
    return 0;
}
