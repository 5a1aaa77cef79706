// The twelve steps of the search, one per status reply. Each reading shows the word chosen
// one call earlier: the link sends the word (command 11) after every call.
#include <algorithm>

#include "amp/Temperature.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "tuner/AutoTune.h"
#include "tuner/AutoTuneRefine.h"
#include "tuner/TuneMemory.h"

namespace {

// A sweep up stops before it would take C or L past this step.
constexpr int kSweepTop = 510;

void setL(Works& works, int l) {
    works.tuneL = l;
    SetI(works, l);
}

void setC(Works& works, int c) {
    works.tuneC = c;
    SetC(works, c);
}

void networkMode(Works& works, uint32_t bit) {
    uint32_t word = works.tuneVal.load();
    while (!works.tuneVal.compare_exchange_weak(word, (word & ~kTuneModeMask) | bit)) {
    }
}

// The newest reading rose more than 0.1 above the one before; equal readings are not worse.
bool worse() {
    return static_cast<double>(vTuneParam[1].swr) + 0.1 < static_cast<double>(vTuneParam[0].swr);
}

void goTo(Works& works, int step) {
    works.tuneStep = step;
}

// A sweep up by size: on, or at its turn one step of 1 back and on to next.
void sweepUp(Works& works, std::atomic<int32_t>& value, void (*set)(Works&, int), int size,
             int next) {
    const int v = value;
    if (!worse() && v + size <= kSweepTop) {
        set(works, v + size);
        return;
    }
    goTo(works, next);
    cnttunefine = 0;
    if (v >= 2) set(works, v - 1);
}

// A sweep down by 1 for at most count + 1 steps; false when it ends.
bool sweepDown(Works& works, std::atomic<int32_t>& value, void (*set)(Works&, int), int count) {
    const int v = value;
    if (!worse() && v >= 1 && cnttunefine <= count) {
        ++cnttunefine;
        set(works, v - 1);
        return true;
    }
    return false;
}

void readingLimit(Works& works) {
    TuneEnd(works);
    EscAutoTuneAtReadingLimit(works);
    AddErrore(works, works.SWRescAutoTune == 0 ? kFaultTuneTimeout : kFaultTuneSwr);
    AttivaDisattivaProtezione(works, 1);
}

}  // namespace

int TuneStep(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    float swr = works.swr;
    if (works.ampStat1 & kAmpStat1HighSwr) {
        swr = 100.0f;
        works.tuneState = 2;
    }
    tuneParam = TuneParam{swr, works.fwd, works.tuneL, works.tuneC, works.tuneVal};
    ++cnttune;
    CtrlNuovoTune();
    if (swr < works.SWRescAutoTune && swr > kTuneNoCarrierSwr) {
        TuneEnd(works);
        EscAutoTune(works, 1);
        return 1;
    }
    return 0;
}

void TuneTask(Works& works) {
    if (works.cmdBurst != 0) return;
    std::lock_guard lock(tuneSearchMut);
    // The key may have ended the search since the reply was decoded.
    if (works.tuneState == 0) return;
    const int limit = SWRTimeoutCICLI[std::min<int>(works.AutoTuneMaxCicli, 4)];
    if (cnttune > limit) {
        readingLimit(works);
        return;
    }
    switch (works.tuneStep) {
        case 0:
            goTo(works, 1);
            break;
        case 1:
            Clr_vTuneParam(works);
            networkMode(works, kTuneModeCL);
            if (works.tunerCalls.SetMainKeyLabel != nullptr) {
                works.tunerCalls.SetMainKeyLabel(works, 6, "Off");
            }
            setC(works, 0);
            setL(works, 0);
            cnttune = 0;
            goTo(works, 2);
            break;
        case 2:
            if (works.trxTx == 1) {
                works.sys.clock->sleepMs(3);
                goTo(works, 3);
            }
            break;
        case 3:
            if (TuneStep(works)) break;
            sweepUp(works, works.tuneL, setL, 4, 4);
            break;
        case 4:
            if (TuneStep(works)) break;
            if (!sweepDown(works, works.tuneL, setL, 7)) {
                goTo(works, 5);
                cnttunefine = 0;
                setC(works, works.tuneC + 8);
            }
            break;
        case 5:
            if (TuneStep(works)) break;
            sweepUp(works, works.tuneC, setC, 8, 6);
            break;
        case 6:
            if (TuneStep(works)) break;
            if (!sweepDown(works, works.tuneC, setC, 15)) {
                goTo(works, 7);
                cnttunefine = 0;
                networkMode(works, kTuneModeLC);
                setC(works, 0);
            }
            break;
        case 7:
            if (TuneStep(works)) break;
            if (works.tuneC + 8 <= kSweepTop) setC(works, works.tuneC + 8);
            goTo(works, 8);
            break;
        case 8:
            if (TuneStep(works)) break;
            sweepUp(works, works.tuneC, setC, 8, 9);
            break;
        case 9:
            if (TuneStep(works)) break;
            if (worse()) {
                goTo(works, 10);
                cnttunefine = 0;
                TuneEnd(works);
            } else if (!sweepDown(works, works.tuneC, setC, 15)) {
                goTo(works, 10);
                cnttunefine = 0;
                TuneEnd(works);
                if (works.tuneL + 2 <= kSweepTop) setL(works, works.tuneL + 2);
            }
            break;
        case 10:
            if (TuneStep(works)) break;
            sweepUp(works, works.tuneL, setL, 2, 11);
            break;
        case 11:
            if (TuneStep(works)) break;
            if (!sweepDown(works, works.tuneL, setL, 5)) {
                goTo(works, 12);
                TuneEnd(works);
            }
            break;
        case 12:
            if (TuneStep(works)) break;
            if (!StartTuneRefine(works)) EscAutoTune(works, 1);
            break;
        case kTuneStepRefine:
            TuneRefineStep(works);
            break;
        default:
            break;
    }
}
