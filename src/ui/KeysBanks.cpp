// Keys of the bank utilities: copy one bank onto another, and reset one bank or all.
#include "bands/Bands.h"
#include "core/Works.h"
#include "ui/KeysStates.h"
#include "ui/Menu.h"

// Moves between the bank screen and its copy and reset screens by setting works.screenState.
// Opening either screen presets its choice from the current bank, NumBanco; the stepping keys then
// change only that choice. Nothing is copied or reset until key 6, which acts and returns to
// kScreenBank, while key 1 returns there without acting.
int KeysUtilities(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            PutBankInterfaceLabel(works);
            works.screenState = kScreenBank;
            break;
        case 2:
            // Only the source is preset: copyTo keeps its earlier value until key 3 steps it on
            // the copy screen.
            works.copyFrom = works.NumBanco.load();
            works.screenState = kScreenCopy;
            break;
        case 3:
            works.resetBank = works.NumBanco.load();
            works.screenState = kScreenReset;
            break;
    }
    return 0;
}

int KeysCopy(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            works.screenState = kScreenBank;
            break;
        case 2:
            works.copyFrom = StepWrapped(works.copyFrom, 1, works.MAXbank);
            break;
        case 3:
            works.copyTo = StepWrapped(works.copyTo, 1, works.MAXbank);
            break;
        case 6:
            CopyBank(works, works.copyFrom, works.copyTo);
            works.screenState = kScreenBank;
            break;
    }
    return 0;
}

int KeysReset(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            works.screenState = kScreenBank;
            break;
        case 2:
            // One step past the last bank stands for all of them.
            works.resetBank = StepWrapped(works.resetBank, 1, works.MAXbank + 1);
            break;
        case 6:
            ResetBank(works, works.resetBank);
            works.screenState = kScreenBank;
            break;
    }
    return 0;
}
