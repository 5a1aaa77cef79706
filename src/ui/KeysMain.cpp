// Keys of the operating screen: banks and the memory table, attenuator and standby, antenna,
// the tune and settings screens, and the views.
#include "amp/AmpState.h"
#include "bands/Bands.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "ui/KeysStates.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

// attSel 0..3 are the attenuator steps, 4 is standby.
constexpr int kAttSteps = 4;
constexpr int kAttStandby = 4;
constexpr int kViews = 5;

// One press undoes one layer: the status page first, then the memory table. With neither shown, a
// long press opens the table and a short one changes the bank.
void bankKey(Works& works, const KeyPress& press) {
    if (KeyEscFromStatus(works) == 1) return;
    if ((works.viewFlags & kViewFlagMemoryTable) != 0) {
        const auto frames = BetweenFrames(works);
        works.viewFlags.fetch_and(static_cast<uint8_t>(~kViewFlagMemoryTable));
        SetWorkImg(works);
        return;
    }
    if (press.isLong) {
        // Flag, background and screen state change under one lock, so that no frame draws the
        // table over the operating picture.
        const auto frames = BetweenFrames(works);
        works.viewFlags.fetch_or(kViewFlagMemoryTable);
        ShowPicture(works, "statusB");
        PutBankInterfaceLabel(works);
        works.screenState = kScreenBank;
    } else {
        ChangeBanco(works);
    }
}

// The attenuator key steps through the attenuator settings and standby. While the amplifier
// transmits, standby is skipped, and leaving standby is refused with a fault.
void attenuatorKey(Works& works) {
    const bool transmitting = (works.ampStat1 & kAmpStat1Transmit) != 0;
    const bool standby = works.byPassAmpl == 1;
    int sel = works.attSel + 1;
    if (transmitting) {
        if (standby) {
            AddErrore(works, kFaultCmdNotAvailable);
        } else if (sel >= kAttSteps) {
            // 3 + 1 gives 4, the value of standby, so during transmission the step goes from 3
            // straight back to 0.
            sel = 0;
        }
    } else if (sel > kAttStandby) {
        // Leaving standby: 4 + 1 gives 5, which wraps to step 0.
        sel = 0;
    }
    works.attSel = static_cast<uint8_t>(sel);
    if (sel < kAttSteps) {
        works.Attenuator = static_cast<uint8_t>(sel);
        IncPNTIn_CMDLinear(kCmdAttenuator, works);
        if (standby) IncPNTIn_CMDLinear(kCmdOperate, works);
    } else if (!standby) {
        // Attenuator keeps its last step here, while attSel moves to 4.
        IncPNTIn_CMDLinear(kCmdStandby, works);
    }
    SaveToBank(works, works.NumBanco, works.antenna);
}

void antennaKey(Works& works) {
    // The antenna is 0-based and changes before the save, so SaveToBank gets the new antenna's
    // index.
    works.antenna = StepWrapped(works.antenna, 1, kTuneAntennas);
    IncPNTIn_CMDLinear(kCmdAntenna, works);
    SaveToBank(works, works.NumBanco, works.antenna);
}

// A long press opens the status page. A short press on that page is used up by leaving it;
// otherwise it moves to the next view, and 5 is followed by 1.
void viewKey(Works& works, const KeyPress& press) {
    if (press.isLong) {
        const auto frames = BetweenFrames(works);
        works.viewFlags.fetch_or(kViewFlagStatus);
        ShowPicture(works, "status");
        return;
    }
    if (KeyEscFromStatus(works) == 1) return;
    int view = works.workView + 1;
    if (view > kViews) view = 1;
    {
        const auto frames = BetweenFrames(works);
        works.workView = view;
        // Drops the memory table flag too, since SetWorkImg brings back the operating picture.
        works.viewFlags = 0;
        works.needleFwd = 0;
        SetWorkImg(works);
    }
    LogPrintf(*works.sys.log, kLogInfo, "type to %d\n", view);
}

}  // namespace

// For a mode outside 0..2 GetLblInterface writes nothing, and the zeroed buffer makes the label
// empty.
void PutBankInterfaceLabel(Works& works) {
    char name[kLabelSize] = {};
    GetLblInterface(works.ModeWorkIdx, name, sizeof name);
    SetKeyLabel(kScreenBank, 3, name);  // key 2, lower line
}

int KeysMain(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            bankKey(works, press);
            break;
        case 2:
            // A long press is dropped before the status page is looked at, so it does not close
            // that page either.
            if (!press.isLong && KeyEscFromStatus(works) == 0) attenuatorKey(works);
            break;
        case 3:
            if (KeyEscFromStatus(works) == 0) antennaKey(works);
            break;
        case 4:
            if (KeyEscFromStatus(works) == 0) works.screenState = kScreenTune;
            break;
        case 5:
            if (KeyEscFromStatus(works) == 0) works.screenState = kScreenMenu;
            break;
        case 6:
            viewKey(works, press);
            break;
    }
    return 0;
}
