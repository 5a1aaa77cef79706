#include "tuner/AutoTune.h"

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

// Amplifier commands of the search.
constexpr int kCmdClearProtections = 13, kCmdAttenuator = 14, kCmdAttenuatorTune = 15,
              kCmdProtectionOff = 17, kCmdProtectionOn = 18, kCmdAn = 21, kCmdThresholds = 22;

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

void EscAutoTune(Works& works, int save) {
    std::lock_guard lock(tuneSearchMut);
    const float swr = tuneParam.swr;
    if (swr <= kMaxStoredSwr) {
        if (save == 1) InsertTuneToMem(works, works.NumBanco, works.antenna);
    } else if (swr < kUnread) {
        // A search ended before its first reading has no SWR to judge.
        AddErrore(works, 18);
        ErrPrintf(*works.sys.log, "------- ERRORE MAX TUNE (%f)\n", swr);
    }
    IncPNTIn_CMDLinear(kCmdAttenuator, works);
    cnttune = 0;
    if (works.tuneFlags & kTuneFlagEnabled) works.tuneFlags.fetch_or(kTuneFlagToRx);
    works.confRow = -1;
    works.tuneState = 0;
}

bool StartAutotune(Works& works) {
    std::lock_guard lock(tuneSearchMut);
    if (works.byPassATU == 1) return false;
    works.tuneStep = 0;
    IncPNTIn_CMDLinear(kCmdProtectionOn, works);
    IncPNTIn_CMDLinear(kCmdAttenuatorTune, works);
    works.tsPwin = 4095;
    IncPNTIn_CMDLinear(kCmdThresholds, works);
    IncPNTIn_CMDLinear(kCmdClearProtections, works);
    IncPNTIn_CMDLinear(kCmdProtectionOff, works);
    works.cmdBurst = 1;
    works.tuneState = 1;
    if (works.ampStat0 & 0x01) {
        works.anValue = 0;
        IncPNTIn_CMDLinear(kCmdAn, works);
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
        works.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagCarrierAsked));
        works.tuneFlags.fetch_or(kTuneFlagKeyed);
        ErrPrintf(log, "a-START TUNE!!\n");
    }
}
