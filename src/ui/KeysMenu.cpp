// Keys of the settings menu, of the value being edited, and of the link failure screen.
#include "core/LinkRetry.h"
#include "core/Works.h"
#include "ui/Edit.h"
#include "ui/KeysStates.h"
#include "ui/Menu.h"

int KeysMenu(Works& works, const KeyPress& press) {
    const int count = works.menuCount;
    switch (press.key) {
        case 1:
            works.screenState = kScreenMain;
            break;
        case 3:
            works.menuItem = 0;
            // With an empty menu StepWrapped gives 0.
            works.menuIdx = StepWrapped(works.menuIdx, -1, count);
            break;
        case 4:
            works.menuIdx = StepWrapped(works.menuIdx, 1, count);
            works.menuItem = 0;
            break;
        case 6: {
            const int idx = works.menuIdx, item = works.menuItem;
            // Both indexes are checked before menuPar is read; a read-only item, or one outside
            // the table, leaves the screen as it is.
            const bool known = idx >= 0 && idx < kMenuEntries && item >= 0 && item < kMenuItems;
            if (known && menuPar[idx].items[item].readOnly == 0) works.screenState = kScreenEdit;
            break;
        }
    }
    return 0;
}

// Keys 2 to 5 pass on ModifyParameter's result, so a held key may repeat the change; the result of
// Enter is ignored and 0 is returned.
int KeysEdit(Works& works, const KeyPress& press) {
    switch (press.key) {
        case 2:
            return ModifyParameter(works, kEditLeft);
        case 3:
            return ModifyParameter(works, kEditRight);
        case 4:
            return ModifyParameter(works, kEditMinus);
        case 5:
            return ModifyParameter(works, kEditPlus);
        case 6:
            ModifyParameter(works, kEditEnter);
            // The menu and the memory table share this editing state, so the table flag tells
            // which screen to go back to.
            works.screenState =
                (works.viewFlags & kViewFlagMemoryTable) != 0 ? kScreenBank : kScreenMenu;
            break;
    }
    return 0;
}

int KeysRetry(Works& works, const KeyPress& press) {
    if (press.key == 5) RetryFailedLink(works);
    if (press.key == 6) CancelFailedLink(works);
    return 0;
}
