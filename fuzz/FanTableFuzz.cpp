// Fan tables (ventola.txt): any text gives rows whose temperatures are numbers and whose
// speeds are what the fan command can carry, and the fan control runs on them at any reading.
#include <cmath>
#include <cstdlib>

#include "FuzzStation.h"
#include "amp/Temperature.h"
#include "core/CommandQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Works& works = FuzzWorks();
    const std::vector<FanRow> rows =
        ParseVentolaTable(works, {reinterpret_cast<const char*>(data), size});
    for (const FanRow& row : rows) {
        if (!std::isfinite(row.temp) || row.percent < 0 || row.percent > 100) std::abort();
    }
    works.fanTab = rows;
    works.fanRows = static_cast<int32_t>(rows.size());
    for (float t : {-10.0f, 25.0f, 80.0f}) {
        works.temp1 = t;
        searchPercentVentola(works);
        if (works.fanPct < 0 || works.fanPct > 100) std::abort();
    }
    int32_t command = 0;
    while (TakeCmdLinear(works, command)) {
    }
    works.fanPctSent = 0;
    return 0;
}
