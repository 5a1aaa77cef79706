#include "station/StopSearch.h"

#include "core/CommandQueue.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "tuner/AutoTune.h"

namespace {

// Long enough for a handful of queued commands, each one status poll apart, and for the
// transceiver's next frame, after which the transceiver link sends; short enough that a
// silent peer does not hold the stop.
constexpr int kStopEndWaitMs = 3000;
constexpr int kStopEndLookMs = 10;

// A command taken from the queue is written in the link's next step: until then the link's
// state is the command's own number.
bool amplifierCommandsOut(Works& works) {
    if (!thrLin.alive()) return true;
    if (!CmdQueueEmpty(works)) return false;
    switch (linearProcessStatus.load()) {
        case kLinkStatusPoll:
        case kLinkWaitReply:
        case kLinkDecode:
        case kLinkFrequencyPoll:
        case kLinkParked:
            return true;
        default:
            return false;
    }
}

bool transceiverCommandsOut(Works& works) {
    return !thrSer.alive() || (works.tuneFlags & kTuneFlagToRx) == 0;
}

}  // namespace

void EndSearchBeforeStop(Works& works) {
    {
        // The lock keeps the link's step of the search out while it ends.
        std::lock_guard lock(tuneSearchMut);
        if (works.tuneState != 0) {
            ErrPrintf(*works.sys.log, "esc tune STOP\n");
            EscAutoTune(works, 0);
        }
    }
    Clock& clock = *works.sys.clock;
    for (int waited = 0; waited < kStopEndWaitMs; waited += kStopEndLookMs) {
        if (amplifierCommandsOut(works) && transceiverCommandsOut(works)) break;
        clock.sleepMs(kStopEndLookMs);
    }
    works.linksHeldForStop = 0;
}
