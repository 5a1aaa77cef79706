#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tuner/TunerState.h"

struct Works;

// One reading of the search: the SWR and forward power seen with one tuner word.
struct TuneParam {
    float swr;
    float fwd;
    int32_t l;
    int32_t c;
    uint32_t tuneVal;
};

// Globals of the search; one search runs at a time.
extern TuneParam tuneParam;               // the latest reading
extern TuneParam miglioretuneParam;       // the best reading of this search
extern TuneParam vTuneParam[10];          // the last ten readings, newest first
extern std::atomic<int32_t> cnttune;      // readings recorded in this search
extern std::atomic<int32_t> cnttunefine;  // steps taken in the current fine sweep
// Reading limits of the setting AutoTuneMaxCicli, and their menu texts.
extern const int32_t SWRTimeoutCICLI[5];
extern const char SWRTimeout[5][8];

// Held by every call that starts, steps or ends the search, so that the panel's key, the
// refresh and the link never work on one search at the same time. Recursive: an end can be
// reached from inside a step.
extern std::recursive_mutex tuneSearchMut;

// Below this a reading carries no SWR: there was no forward power.
constexpr float kTuneNoCarrierSwr = 0.01f;

// The tune key: starts a search, or ends the running one without storing.
void GoTune(Works& works);
// Prepares the amplifier and starts a search from step 0; nothing while the tuner is
// bypassed. True when a search was started.
bool StartAutotune(Works& works);
// One step of the search, on every status reply while tuneState is 1.
void TuneTask(Works& works);
// Records the reading of the last status reply; 1 when it ended the search.
int TuneStep(Works& works);
// Keeps the best reading and the history of the last ten.
void CtrlNuovoTune();
// Puts the best reading back in force.
void TuneEnd(Works& works);
// Fresh readings: every one at SWR 999.
void Clr_vTuneParam(Works& works);
// Ends the search on its best reading: with save 1 a best of SWR 6.0 or less goes into the
// tune memory; above 6.0, or with no reading that had a carrier, fault 18 and nothing stored,
// and without a carrier the word of before the search goes back. The thresholds of before
// the search go back on the wire.
void EscAutoTune(Works& works, int save);
// The same end at the reading limit, whose own fault stands for a search without carrier.
void EscAutoTuneAtReadingLimit(Works& works);

// The search's side of the transceiver link, once per refresh pass in interface mode 1 with
// automatic tuning enabled: starts a search when the transceiver transmits, asks for the
// tuning carrier after the tune key, gives up when it never comes, and lets the flags settle
// after a search. Its two pass counters are tuneTrxCount and tuneTrxMark.
void GestTuneTrx(Works& works);
