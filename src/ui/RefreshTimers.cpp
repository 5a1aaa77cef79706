// The periodic work that runs on each refresh pass's elapsed time.
#include <algorithm>

#include "amp/Temperature.h"
#include "core/Works.h"
#include "ui/Meters.h"
#include "ui/Refresh.h"

void RefreshTimers(Works& works, int32_t elapsedMs) {
    // The links raise their silence faults again once this hold-off has run out.
    const int32_t hold = works.serTimeoutHold;
    if (hold > 0) works.serTimeoutHold = std::max(0, hold - elapsedMs);

    DecayPwrPeaks(works, elapsedMs);

    if (works.EnableLOGTemp == 1 && works.logTempOn == 1) {
        works.logTempMs = works.logTempMs + elapsedMs;
        if (works.logTempMs >= kLogTempIntervalMs) {
            LogTempFunction(works, 0);
            works.logTempMs = 0;
        }
    }
}
