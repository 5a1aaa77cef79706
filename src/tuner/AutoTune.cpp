#include "tuner/AutoTune.h"

#include "core/AtomicBits.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "tuner/TuneMemory.h"

TuneParam tuneParam{999.0f, 0, 0, 0, 0};
TuneParam miglioretuneParam{999.0f, 0, 0, 0, 0};
TuneParam vTuneParam[10];
std::atomic<int32_t> cnttune{0};
std::atomic<int32_t> cnttunefine{0};
const int32_t SWRTimeoutCICLI[5] = {600, 400, 300, 200, 100};
const char SWRTimeout[5][8] = {"25sec", "20sec", "15sec", "10sec", "5sec"};
std::recursive_mutex tuneSearchMut;

namespace {

constexpr float kUnread = 999.0f;
constexpr float kMaxStoredSwr = 6.0f;

}  // namespace

void Clr_vTuneParam(Works&) {
    std::lock_guard lock(tuneSearchMut);
    tuneParam = TuneParam{kUnread, 0, 0, 0, 0};
    miglioretuneParam = tuneParam;
    for (TuneParam& p : vTuneParam)
        p = tuneParam;
}

void CtrlNuovoTune() {
    std::lock_guard lock(tuneSearchMut);
    // A reading without forward power has no SWR to compare: it never becomes the best.
    if (tuneParam.swr > kTuneNoCarrierSwr && tuneParam.swr < miglioretuneParam.swr) {
        miglioretuneParam = tuneParam;
    }
    for (int i = 9; i > 0; --i)
        vTuneParam[i] = vTuneParam[i - 1];
    vTuneParam[0] = tuneParam;
}

void TuneEnd(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    // Before any reading with an SWR there is no best: the word in force stays.
    if (miglioretuneParam.swr >= kUnread) return;
    tuneParam = miglioretuneParam;
    works.swr = tuneParam.swr;
    works.fwd = tuneParam.fwd;
    works.tuneL = tuneParam.l;
    works.tuneC = tuneParam.c;
    works.tuneVal = tuneParam.tuneVal;
}

namespace {

// No reading of the search had a carrier: nothing was measured, so the word of before the
// search goes back in force and out to the amplifier.
void restoreWordBeforeSearch(Works& works) {
    const uint32_t word = works.tuneValBeforeSearch;
    works.tuneVal = word;
    works.tuneC = DecodeCapacitaFromTuneval(word);
    works.tuneL = DecodeInduttanzaFromTuneval(word);
    IncPNTIn_CMDLinear(kCmdTunerWord, works);
}

// The thresholds of before the search go back on the wire now: the frequency may never move
// again, and a frequency outside every config row has no pass that would send them.
void restoreThresholds(Works& works) {
    works.tsPwin = works.tsPwinBeforeSearch.load();
    works.confRow = -1;
    if (works.entries.SearchCambioSoglie_TS != nullptr) works.entries.SearchCambioSoglie_TS(works);
    if (works.confRow == -1) IncPNTIn_CMDLinear(kCmdThresholds, works);
}

// The end of the search judges its best reading, the only one that may be stored.
void judgeBest(Works& works, int save, bool atReadingLimit) {
    const float best = miglioretuneParam.swr;
    if (best >= kUnread) {
        // The reading limit raises its own fault; any other end with readings but no carrier
        // is a search that could not tune.
        if (cnttune > 0 && !atReadingLimit) {
            AddErrore(works, kFaultTuneMaxSwr);
            ErrPrintf(*works.sys.log, "------- ERRORE MAX TUNE (%f)\n", tuneParam.swr);
        }
        restoreWordBeforeSearch(works);
    } else if (best <= kMaxStoredSwr) {
        if (save == 1) InsertTuneToMem(works, works.NumBanco, works.antenna);
    } else {
        AddErrore(works, kFaultTuneMaxSwr);
        ErrPrintf(*works.sys.log, "------- ERRORE MAX TUNE (%f)\n", best);
    }
}

void endSearch(Works& works, int save, bool atReadingLimit) {
    std::lock_guard lock(tuneSearchMut);
    // A second end (the key, then the refresh giving up) has no search left to judge.
    const bool searching = works.tuneState != 0;
    if (searching) judgeBest(works, save, atReadingLimit);
    IncPNTIn_CMDLinear(kCmdAttenuator, works);
    cnttune = 0;
    // A carrier asked and not yet sent belongs to this search: sent after the "RX;" it would
    // key the transceiver with no search left to send it back.
    works.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagCarrier));
    if (works.tuneFlags & kTuneFlagEnabled) works.tuneFlags.fetch_or(kTuneFlagToRx);
    works.confRow = -1;
    works.tuneState = 0;
    if (searching) restoreThresholds(works);
}

}  // namespace

void EscAutoTune(Works& works, int save) {
    endSearch(works, save, false);
}

void EscAutoTuneAtReadingLimit(Works& works) {
    endSearch(works, 0, true);
}

bool StartAutotune(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    if (works.byPassATU == 1) return false;
    // A start over a running search keeps what was in force before the first one.
    if (works.tuneState == 0) {
        works.tuneValBeforeSearch = works.tuneVal.load();
        works.tsPwinBeforeSearch = works.tsPwin.load();
    }
    works.tuneStep = 0;
    IncPNTIn_CMDLinear(kCmdProtectionOn, works);
    IncPNTIn_CMDLinear(kCmdAttenuatorTune, works);
    works.tsPwin = 4095;
    IncPNTIn_CMDLinear(kCmdThresholds, works);
    IncPNTIn_CMDLinear(kCmdClearProtections, works);
    IncPNTIn_CMDLinear(kCmdProtectionOff, works);
    works.cmdBurst = 1;
    works.tuneState = 1;
    if (works.ampStat0 & kAmpStat0CoaxRxTx) {
        works.anValue = 0;
        IncPNTIn_CMDLinear(kCmdAnValue, works);
    }
    ErrPrintf(*works.sys.log, "--------- START AUTO TUNE (%x) %i\n", works.tuneFlags.load(),
              works.tuneStep.load());
    return true;
}

void GoTune(Works& works) {
    Log& log = *works.sys.log;
    if (works.TUNEenabled & 0x80) return;
    std::lock_guard lock(tuneSearchMut);
    if (works.tuneState != 0) {
        ErrPrintf(log, "esc tune TUNEMENU\n");
        EscAutoTune(works, 0);
        return;
    }
    const uint8_t flags = works.tuneFlags;
    ErrPrintf(log, "c-START TUNE (%x)!!\n", flags);
    if ((flags & kTuneFlagEnabled) == 0 || (flags & kTuneFlagSettle) != 0) return;
    const bool started = StartAutotune(works);
    ErrPrintf(log, "b-START TUNE!!\n");
    // Without a search there is nothing to key the transceiver for.
    if (started && works.ModeWorkIdx == 1) {
        ChangeBits<uint8_t>(works.tuneFlags, kTuneFlagCarrierAsked, kTuneFlagKeyed);
        ErrPrintf(log, "a-START TUNE!!\n");
    }
}
