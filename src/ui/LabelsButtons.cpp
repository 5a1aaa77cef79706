/*
 * Composes one frame: the soft-key bar first, then the content, the faults, the status page and
 * the transmit box. LoadButtons paints the six key boxes and their borders, brings the labels that
 * depend on live values up to date and draws the label texts. The label table links those last two
 * steps: dynamicLabels writes it through the setters and keyLabels reads it back, so swapping them
 * would show the values of the frame before.
 */
#include "ui/Labels.h"

#include <cstdio>

#include "faults/FaultBoxes.h"
#include "tuner/TunerState.h"
#include "ui/LabelsDraw.h"
#include "ui/Menu.h"

namespace {

constexpr int kBarTop = 420;
constexpr int kBarBottom = 479;

void keyBoxes(Works& works, uint8_t longKeys) {
    // fill stops before x2, so the box for k = 1 covers x 133 to 262 and leaves three columns free
    // before the next one at 266.
    for (int k = 0; k < 5; ++k)
        fill(works, 133 * k, 133 * k + 130, kBarTop, kBarBottom, kKeyGrey);
    fill(works, 665, 799, kBarTop, kBarBottom, kKeyGrey);
    if ((longKeys & kLongKey1) != 0) fill(works, 2, 128, 478, 479, kOrange);
    if ((longKeys & kLongKey6) != 0) fill(works, 667, 797, 478, 479, kOrange);
}

void borders(Works& works) {
    const Rgb c = kBorderGrey;
    for (int k = 0; k < 3; ++k)
        fill(works, 133 * k + 1, 133 * k + 130, kBarTop, kBarTop, c);
    fill(works, 400, 530, kBarTop, kBarTop, c);
    fill(works, 533, 663, kBarTop, kBarTop, c);
    fill(works, 666, 799, kBarTop, kBarTop, c);
    for (int k = 0; k < 5; ++k)
        DrawLine(133 * k + 130, kBarTop, 133 * k + 130, kBarBottom, c.r, c.g, c.b, works.fb, 0);
    DrawLine(799, kBarTop, 799, kBarBottom, c.r, c.g, c.b, works.fb, 0);
}

void dynamicLabels(Works& works, int state) {
    char t[32];
    switch (state) {
        case kScreenTune: {
            // Bit 0x80 is tested first, so NotInst hides the tuning state.
            const char* key4 = (works.TUNEenabled & 0x80) != 0 ? "NotInst"
                               : works.tuneState != 0          ? "    On"
                                                               : "   Off";
            SetKeyLabel(kScreenTune, 7, key4);
            LabelByPassATU(works);
            break;
        }
        case kScreenMain:
            std::snprintf(t, sizeof t, "     %d", works.antenna + 1);
            SetKeyLabel(kScreenMain, 5, t);
            SetAttenuatorLabel(works);
            SetModeWorkLabel(works);
            std::snprintf(t, sizeof t, "    %d", works.workView.load());
            SetKeyLabel(kScreenMain, 11, t);
            break;
        case kScreenCopy:
            LblCOPY(works);
            break;
        case kScreenReset:
            LblRESET(works);
            break;
        case kScreenSave:
            LabelSAVEATU(works);
            break;
        case kScreenManual:
            ImpostaLblManuale(works);
            break;
        case kScreenBank:
            LblMenuAntenna(works);
            break;
        default:
            break;
    }
}

// Null when either index lies outside menuPar; keyLabels then keeps the normal labels.
const MenuItem* currentItem(Works& works) {
    const int idx = works.menuIdx, item = works.menuItem;
    if (idx < 0 || idx >= kMenuEntries || item < 0 || item >= kMenuItems) return nullptr;
    return &menuPar[idx].items[item];
}

void keyLabels(Works& works, int state) {
    // Two labels per key, upper then lower: key 4 has 6 and 7.
    auto label = [&](int k) { return GetKeyLabel(state, k); };
    if (VerifyError(works)) {
        text(works, 0, 20, 445, "RESET", kOrange);
        text(works, 1, 30, 472, " Error ", kOrange);
    } else {
        text(works, 0, 20, 445, label(0), kOrange);
        text(works, 1, 30, 472, label(1), kOrange);
    }
    const MenuItem* item = currentItem(works);
    // An edited item without a cursor has no use for left and right, so the labels of keys 2 and 3
    // are blanked.
    if (state == kScreenEdit && item != nullptr && item->cursorEdit == 0) {
        text(works, 0, 143, 445, " ", kOrange);
        text(works, 0, 276, 445, " ", kOrange);
    } else {
        text(works, 0, 143, 445, label(2), kOrange);
        text(works, 1, 153, 472, label(3), kOrange);
        text(works, 0, 276, 445, label(4), kOrange);
        text(works, 1, 286, 472, label(5), kOrange);
    }
    text(works, 0, 409, 445, label(6), kOrange);
    text(works, 1, 419, 472, label(7), kOrange);
    text(works, 0, 542, 445, label(8), kOrange);
    text(works, 1, 552, 472, label(9), kOrange);
    // KeysMenu refuses to edit a read-only item, so key 6 shows no label for it.
    if (state == kScreenMenu && item != nullptr && item->readOnly != 0) {
        text(works, 0, 675, 445, " ", kOrange);
    } else {
        text(works, 0, 675, 445, label(10), kOrange);
        text(works, 1, 695, 472, label(11), kOrange);
    }
}

}  // namespace

void LoadButtons(Works& works) {
    // Read once, so that boxes and labels belong to one state even if a key changes it meanwhile.
    const int state = works.screenState;
    keyBoxes(works, GetLongKeys(state));
    borders(works);
    dynamicLabels(works, state);
    keyLabels(works, state);
    DrawParameters(works);
    DrawError(works);
    ViewStatusInfo(works);
    ViewStatusTX(works);
}
