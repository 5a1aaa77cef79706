// The key dispatcher: the steps every key event takes before its screen state acts on it.
#include <mutex>

#include "core/Works.h"
#include "display/Fb.h"
#include "display/Png.h"
#include "faults/Faults.h"
#include "ui/Keys.h"
#include "ui/KeysStates.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

using Handler = int (*)(Works&, const KeyPress&);

// By screen state 0..11.
constexpr Handler kHandlers[] = {
    KeysMain, KeysMenu,  KeysEdit, KeysTune,      KeysManual, KeysRetry,
    KeysBank, KeysTable, KeysSave, KeysUtilities, KeysCopy,   KeysReset,
};
// Derived from the table, so the range check in DecodeTasto follows when a handler is added.
constexpr int kHandlerCount = sizeof kHandlers / sizeof kHandlers[0];

}  // namespace

// The caller owns the returned lock and holds it for the life of its variable. A std::mutex must
// not be locked twice by one thread, so KeyEscFromStatus, which takes the lock itself, has to be
// called outside that scope.
std::unique_lock<std::mutex> BetweenFrames(Works& works) {
    return std::unique_lock(works.drawMut);
}

void ShowPicture(Works& works, const char* name) {
    works.imageName.set(name);
    getPng(works);
    fbSetBack(works.fb);
}

int KeyEscFromStatus(Works& works) {
    const auto frames = BetweenFrames(works);
    return EscFromStatus(works);
}

// An empty list gives 0. With count 5, stepping down from 0 gives -1, which becomes 4, and
// stepping up from 4 gives 5, which becomes 0.
int StepWrapped(int value, int step, int count) {
    if (count <= 0) return 0;
    int next = value + step;
    if (next < 0) next = count - 1;
    if (next >= count) next = 0;
    return next;
}

int DecodeTasto(Works& works, int key, int longMask) {
    works.lastKeyTime = works.sys.clock->wallTime();
    if (works.saverOn != 0) {
        // The key that ends the screen saver does nothing else.
        {
            const auto frames = BetweenFrames(works);
            SetWorkImg(works);
            works.saverOn = 0;
        }
        ErrPrintf(*works.sys.log, "----------> DISATTIVO SAVE SCREEN\n");
        return 0;
    }
    if (key < 1 || key > 6) return 0;

    int result = 0;
    // The fault handling is asked for key 1 alone; when it returns 1 the key is used up and the
    // screen's handler is skipped.
    if (key != 1 || GPIO_Errori(works) != 1) {
        // Bit key - 1 belongs to the key: key 3 tests mask 0x04.
        const KeyPress press{key, (longMask & (1 << (key - 1))) != 0};
        const int state = works.screenState;
        if (state >= 0 && state < kHandlerCount) result = kHandlers[state](works, press);
    }
    works.hintFlags.fetch_and(static_cast<uint8_t>(~kHintFlagSecondFunction));
    return result;
}
