#pragma once

#include <mutex>

#include "core/SetupRecord.h"
#include "links/LinkState.h"
#include "links/TrxParams.h"

struct Works;

// What a station record points at for its whole life: the owner (the main routine, a test
// station) keeps it beside the record and outlives every thread.
struct StationObjects {
    SetupRecord setup;
    // Held only to test the link and hand one message to its send queue (the queue's own lock
    // is taken inside); never across a socket write, so no sender waits on the peer.
    std::mutex wsSendMut;
    std::mutex wsLoginMut;
    TrxParams trxParams{};
    std::mutex serMut;
    PlotRecord plotRecord{};
};

// Fills every pointer, thread entry and call seam of a record: its objects, the thread bodies
// of the subsystems, and the calls from the lower subsystems into those above them.
void WireStationRecord(Works& works, StationObjects& objects);
