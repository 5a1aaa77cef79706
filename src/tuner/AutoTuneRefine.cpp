// The refinement's side of the search: it takes the readings one status reply at a time, as
// the sweeps do, and asks the plan for the next setting. Each reading shows the setting
// chosen one call earlier.
#include "tuner/AutoTuneRefine.h"

#include <algorithm>

#include "core/Works.h"
#include "tuner/AutoTune.h"
#include "tuner/RefinePlan.h"
#include "tuner/TuneMemory.h"

namespace {

// A reading without a carrier counts as far from any match.
constexpr float kNoReading = 999.0f;

// State of the one refinement that can run, under tuneSearchMut like the search's globals.
struct Refinement {
    RefineStart start;
    RefineReadings readings;
    RefineSetting candidate;  // the setting the coming reading shows
    int limit = 0;            // readings the whole search may take
    float goal = kTuneRefineGoal;
    bool targetSet = false;
};
Refinement refinement;

uint32_t networkBit(int network) {
    return network == 2 ? kTuneModeLC : kTuneModeCL;
}

void putInForce(Works& works, const RefineSetting& s) {
    const uint32_t bit = networkBit(s.network);
    uint32_t word = works.tuneVal.load();
    while (!works.tuneVal.compare_exchange_weak(word, (word & ~kTuneModeMask) | bit)) {
    }
    works.tuneC = s.c;
    SetC(works, s.c);
    works.tuneL = s.l;
    SetI(works, s.l);
}

bool goalMet(const Refinement& r, float swr) {
    if (swr <= kTuneNoCarrierSwr) return false;
    return r.targetSet ? swr < r.goal : swr <= r.goal;
}

// Asks the plan for the next setting and puts it in force; false when the plan is done.
bool nextReading(Works& works, Refinement& r) {
    const auto next = RefineNext(r.readings, r.start);
    if (!next) return false;
    r.candidate = *next;
    putInForce(works, r.candidate);
    return true;
}

void finish(Works& works) {
    TuneEnd(works);
    EscAutoTune(works, 1);
}

}  // namespace

bool StartTuneRefine(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    if (works.tuneRefine != 1) return false;
    const float best = miglioretuneParam.swr;
    // Without a reading that had a carrier there is nothing to refine from.
    if (!(best > kTuneNoCarrierSwr && best < kNoReading)) return false;
    Refinement& r = refinement;
    r.targetSet = works.SWRescAutoTune > 0;
    r.goal = r.targetSet ? works.SWRescAutoTune.load() : kTuneRefineGoal;
    if (goalMet(r, best)) return false;
    r.limit = SWRTimeoutCICLI[std::min<int>(works.AutoTuneMaxCicli, 4)];
    if (cnttune >= r.limit) return false;
    const int bestNetwork = DecodeModoFromTuneval(works, miglioretuneParam.tuneVal) == 2 ? 2 : 1;
    const int other = 3 - bestNetwork;
    // The best's own network first: it ends there as often and sooner.
    r.start.networks[0] = bestNetwork;
    r.start.networks[1] = other;
    r.start.c = miglioretuneParam.c;
    r.start.l = miglioretuneParam.l;
    r.readings.clear();
    // The sweeps have read the best setting already.
    r.readings.add({bestNetwork, r.start.c, r.start.l}, best);
    if (!nextReading(works, r)) return false;
    works.tuneStep = kTuneStepRefine;
    return true;
}

void TuneRefineStep(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    if (TuneStep(works)) return;
    Refinement& r = refinement;
    const float swr = tuneParam.swr;
    r.readings.add(r.candidate, swr > kTuneNoCarrierSwr ? swr : kNoReading);
    if (goalMet(r, swr) || cnttune >= r.limit || !nextReading(works, r)) finish(works);
}
