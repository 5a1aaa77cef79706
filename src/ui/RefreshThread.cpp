// The refresh thread's body.
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "platform/Log.h"
#include "ui/Refresh.h"

namespace {

// Asked only between passes, so after running is cleared or the setup flag changes, the pass under
// way still finishes, with its sleep and its timers.
bool keepRunning(Works& works) {
    return works.running != 0 && works.setup->is(setup_pos::EnableTime, '1');
}

}  // namespace

void timer(Works& works) {
    RefreshStart(works);
    LogPrintf(*works.sys.log, kLogInfo, "Timer thread started");
    while (keepRunning(works)) RefreshTimers(works, RefreshPass(works));
    LogPrintf(*works.sys.log, kLogInfo, "Timer operations end\n");
}
