// Keys of the tune screen and of manual tuning, with the transmit test.
#include "amp/AmpState.h"
#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/AtomicBits.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"
#include "ui/KeysStates.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

constexpr int kTuneStepMax = 511;  // the tuner's last C and L step
constexpr int kManualModes = 3;    // modes 1 and 2 are the two networks
constexpr int kLabelKey6Upper = 10;

// The commands that put the amplifier back in its working state (long key 6 of the tune
// screen); the frequency only where an interface gives one.
void resendAmplifierState(Works& works) {
    IncPNTIn_CMDLinear(kCmdProtectionOff, works);
    IncPNTIn_CMDLinear(kCmdClearProtections, works);
    if (works.ModeWorkIdx != 0) IncPNTIn_CMDLinear(kCmdFrequency, works);
    for (int32_t command : {kCmdThresholds, kCmdOperate, kCmdAnValue, kCmdAntenna, kCmdAttenuator})
        IncPNTIn_CMDLinear(command, works);
}

void bypassKey(Works& works) {
    if (works.byPassATU == 1) {
        works.byPassATU = 0;
        GestioneLoadTuneVal(works, 1);
    } else {
        works.byPassATU = 1;
        IncPNTIn_CMDLinear(kCmdTuneBypass, works);
    }
    SaveToBank(works, works.NumBanco, works.antenna);
}

void manualKey(Works& works) {
    if (works.manualFlag != 0) {
        works.manualFlag = 0;
        return;
    }
    works.manualFlag = 1;
    IncPNTIn_CMDLinear(kCmdReadTunerWord, works);
    works.screenState = kScreenManual;
    ImpostaLblManuale(works);
}

// One change of the tuner word under its lock, sent to the amplifier when change made one.
// Nothing when the lock cannot be had (the station is stopping).
template <typename Change>
void underTuneLock(Works& works, Change change) {
    if (!WaitSemaforoTuneval(works)) return;
    if (change()) IncPNTIn_CMDLinear(kCmdTunerWord, works);
    StopSemaforoTuneval(works);
}

// Down only from above 0, up only to the last step.
bool mayStep(int value, int step) {
    return step < 0 ? value > 0 : value < kTuneStepMax;
}

void stepL(Works& works, int step) {
    underTuneLock(works, [&] {
        if (!mayStep(works.tuneL, step)) return false;
        const int l = works.tuneL + step;
        works.tuneL = l;
        SetI(works, l);
        return true;
    });
}

void stepC(Works& works, int step) {
    underTuneLock(works, [&] {
        if (!mayStep(works.tuneC, step)) return false;
        const int c = works.tuneC + step;
        works.tuneC = c;
        SetC(works, c);
        return true;
    });
}

void nextNetworkMode(Works& works) {
    if (works.tuneState != 0) return;
    underTuneLock(works, [&] {
        int mode = works.tuneMode + 1;
        if (mode >= kManualModes) mode = 1;
        SetMode(works, mode);
        return true;
    });
}

constexpr uint8_t kTxTestRunning = kTxTestFlagStart;
constexpr uint8_t kTxTestStopClears =
    kTxTestFlagStart | kTxTestFlagAntennaSwitch | kTxTestFlagAntennaDone;

// Asks the transceiver link to end the transmit test; the antenna-switch bits go too, so that
// the refresh follows the transceiver's antenna again and transmissions start searches again.
void stopTxTest(Works& works) {
    const uint8_t before =
        ChangeBits<uint8_t>(works.txTestFlags, kTxTestStopClears, kTxTestFlagRequest);
    if ((before & kTxTestRunning) != 0) SetKeyLabel(kScreenManual, kLabelKey6Upper, "StartTX");
}

void toggleTxTest(Works& works) {
    if ((works.txTestFlags & kTxTestRunning) != 0) {
        stopTxTest(works);
        return;
    }
    if ((works.ampStat0 & kAmpStat0CoaxRxTx) != 0) {
        // A separate receive coax: the amplifier routes the transceiver for transmitting first.
        works.anValue = 0;
        IncPNTIn_CMDLinear(kCmdAnValue, works);
        works.txTestFlags.fetch_or(kTxTestFlagAntennaSwitch);
    }
    works.txTestFlags.fetch_or(kTxTestFlagRequest | kTxTestFlagStart);
    SetKeyLabel(kScreenManual, kLabelKey6Upper, "StopTX");
}

void toSaveScreen(Works& works) {
    stopTxTest(works);
    works.saveBank = works.NumBanco.load();
    works.saveAnt = works.antenna.load();
    works.screenState = kScreenSave;
}

}  // namespace

int KeysTune(Works& works, const KeyPress& press) {
    works.hintFlags.fetch_and(static_cast<uint8_t>(~kHintFlagBypassNotSaved));
    switch (press.key) {
        case 1:
            if (works.tuneState == 0) works.screenState = kScreenMain;
            break;
        case 4:
            GoTune(works);
            break;
        case 5:
            bypassKey(works);
            break;
        case 6:
            if (press.isLong) {
                resendAmplifierState(works);
            } else {
                manualKey(works);
            }
            break;
    }
    return 0;
}

int KeysManual(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            if (press.isLong) {
                nextNetworkMode(works);
            } else {
                toSaveScreen(works);
            }
            return 0;
        case 2:
            stepL(works, -1);
            break;
        case 3:
            stepL(works, +1);
            break;
        case 4:
            stepC(works, -1);
            break;
        case 5:
            stepC(works, +1);
            break;
        case 6:
            toggleTxTest(works);
            return 0;
        default:
            return 0;
    }
    return press.isLong ? 1 : 0;
}
