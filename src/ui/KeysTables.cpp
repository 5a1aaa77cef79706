// Keys of the memory table: the bank screen, a table cell being changed, and the save screen
// of a manual tuning.
#include <mutex>

#include "bands/Bands.h"
#include "core/Works.h"
#include "tuner/TuneMemory.h"
#include "ui/KeysStates.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

// Must match the five cells that memoryTable draws, as editCol indexes them.
constexpr int kTableColumns = 5;  // power, attenuator, amplifier, antenna, tuner
constexpr int kBypassMode = 3;

// The count is read under the table's lock, which is released before the cursor is stepped. An
// empty table gives 0, and StepWrapped then puts the cursor on row 0.
int bandRows(Works& works) {
    std::lock_guard lock(works.tabAntennaMut);
    return works.tabAntennaCount;
}

// A tuner word that decodes to the bypass mode is not stored; the hint flag set instead shows a
// message until the next key on the tune screen clears it in KeysTune.
void saveTuning(Works& works) {
    if (DecodeModoFromTuneval(works, works.tuneVal) == kBypassMode) {
        works.hintFlags.fetch_or(kHintFlagBypassNotSaved);
    } else {
        const int bank = works.saveBank, antenna = works.saveAnt;
        // The chosen bank's table is loaded before the insertion. saveBank may differ from the
        // working bank, so the working bank's tables are loaded again afterwards.
        LoadTabAtu(works, bank, antenna);
        InsertTuneToMem(works, bank, antenna);
        LoadAllBankTable(works, works.NumBanco);
    }
    works.screenState = kScreenTune;
}

}  // namespace

int KeysBank(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1: {
            const auto frames = BetweenFrames(works);
            // Changed together with the picture under the lock, so that no frame shows one without
            // the other.
            works.viewFlags.fetch_and(static_cast<uint8_t>(~kViewFlagMemoryTable));
            SetWorkImg(works);
            works.screenState = kScreenMain;
            break;
        }
        case 2:
            ChangeInterfaceBanco(works);
            break;
        case 3:
            works.editRow = StepWrapped(works.editRow, -1, bandRows(works));
            break;
        case 4:
            works.editRow = StepWrapped(works.editRow, 1, bandRows(works));
            break;
        case 5:
            works.screenState = kScreenUtilities;
            break;
        case 6:
            works.editCol = 0;
            works.screenState = kScreenTable;
            break;
    }
    return 0;
}

int KeysTable(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            LoadTabConfig(works, works.NumBanco);  // the changes are dropped
            PutBankInterfaceLabel(works);
            // -1 matches no column, so memoryTable marks no cell once editing ends.
            works.editCol = -1;
            works.screenState = kScreenBank;
            break;
        case 2:
            works.editCol = StepWrapped(works.editCol, -1, kTableColumns);
            break;
        case 3:
            works.editCol = StepWrapped(works.editCol, 1, kTableColumns);
            break;
        case 4:
            ModifytabAntenna(works, 0);
            break;
        case 5:
            ModifytabAntenna(works, 1);
            break;
        case 6:
            SaveTabConfig(works, works.NumBanco);
            break;
    }
    return 0;
}

int KeysSave(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 1:
            works.screenState = kScreenMain;
            break;
        case 2:
            // The choice starts at the working bank, set by toSaveScreen, and runs through
            // 0..MAXbank - 1.
            works.saveBank = StepWrapped(works.saveBank, 1, works.MAXbank);
            break;
        case 3:
            works.saveAnt = StepWrapped(works.saveAnt, 1, kTuneAntennas);
            break;
        case 6:
            saveTuning(works);
            break;
    }
    return 0;
}
