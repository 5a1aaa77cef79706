#pragma once

#include <cstdint>
#include <vector>

#include "reach/ReachLoad.h"

// How a load is tuned: the refinement on or off, the target SWR (0: none) and the index of
// the reading limit (AutoTuneMaxCicli).
struct ReachOptions {
    bool refine = false;
    float target = 1.5f;
    int maxCicli = 0;
    // The tune key is pressed once this many readings have been taken (0: never).
    int keyAtReadings = 0;
};

// What one tune did. The readings are the status replies the search recorded.
struct ReachRun {
    int readings = 0;
    int searchReadings = 0;  // of those, taken before the refinement began
    double swr = 0;          // of the word left in force, on the model
    uint32_t word = 0;
    bool stored = false;
    bool limitFault = false;   // the reading limit's fault (12 or 13) was raised
    bool maxSwrFault = false;  // the fault of an end above SWR 6 (18) was raised
    bool ended = false;        // the search came to its end
    bool toReceive = false;    // its end asked the transceiver back to receive
    // The word each reading showed, in order.
    std::vector<uint32_t> path;
};

// One tune in the simulated station: a fresh station record, the simulated amplifier with the
// load behind its tuner, and the link's exchanges carried out in this thread: every command
// the link builds goes to the simulated controller and every answer through the unit's reply
// decoder, which takes the search's steps. Not reentrant: the search has one set of globals.
ReachRun TuneInStation(const ReachLoad& load, const ReachOptions& options);
