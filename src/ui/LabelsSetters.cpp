/*
 * Rewrites the changing lower lines of the key labels and reports whether a fault other than
 * temperature is present. Each label setter first checks that its own screen is showing, then
 * passes a text to SetKeyLabel through setLower. A call made while another screen is up therefore
 * leaves the stored label as it was.
 */
#include <cstdio>

#include "bands/Bands.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

bool shown(Works& works, ScreenState state) {
    return works.screenState == state;
}

// Lower line of key (1..6) in state.
void setLower(ScreenState state, int key, const char* text) {
    // Labels count from 0 with two to a key, so key 3 writes label 5 and key 6 writes label 11,
    // the last one.
    SetKeyLabel(state, 2 * key - 1, text);
}

const char* attenuatorText(int step) {
    return step >= 0 && step < 5 ? AttVectStr[step] : "";
}

}  // namespace

void SetAttenuatorLabel(Works& works) {
    if (!shown(works, kScreenMain)) return;
    char text[32];
    // With the amplifier by-passed the fifth attenuator text stands alone, without "dB", and the
    // Attenuator step is ignored.
    if (works.byPassAmpl == 1)
        std::snprintf(text, sizeof text, "  %s", AttVectStr[4]);
    else
        std::snprintf(text, sizeof text, "  %sdB", attenuatorText(works.Attenuator));
    setLower(kScreenMain, 2, text);
}

void SetModeWorkLabel(Works& works) {
    if (!shown(works, kScreenMain)) return;
    char text[32];
    std::snprintf(text, sizeof text, "BANK%i", works.NumBanco.load());
    setLower(kScreenMain, 1, text);
}

void LabelByPassATU(Works& works) {
    if (!shown(works, kScreenTune)) return;
    // LabelByPassVesk writes this same label, so the later of the two calls is the one seen.
    setLower(kScreenTune, 5, works.byPassATU == 1 ? "   Bpy" : "   On");
}

void LabelByPassVesk(Works& works, const char* text) {
    if (!shown(works, kScreenTune)) return;
    setLower(kScreenTune, 5, text);
}

void LabelSAVEATU(Works& works) {
    if (!shown(works, kScreenSave)) return;
    char text[32];
    std::snprintf(text, sizeof text, "   %i", works.saveBank.load());
    setLower(kScreenSave, 2, text);
    // saveAnt counts from 0 and is shown from 1, while saveBank is shown as stored.
    std::snprintf(text, sizeof text, "     %i", works.saveAnt + 1);
    setLower(kScreenSave, 3, text);
}

void LblCOPY(Works& works) {
    if (!shown(works, kScreenCopy)) return;
    char text[32];
    std::snprintf(text, sizeof text, "    %i", works.copyFrom.load());
    setLower(kScreenCopy, 2, text);
    std::snprintf(text, sizeof text, "    %i", works.copyTo.load());
    setLower(kScreenCopy, 3, text);
}

void LblRESET(Works& works) {
    if (!shown(works, kScreenReset)) return;
    char text[32];
    // Read once, so that the test against MAXbank and the printed number use the same value.
    const int32_t bank = works.resetBank;
    if (bank == works.MAXbank)
        std::snprintf(text, sizeof text, "  ALL");
    else
        std::snprintf(text, sizeof text, "    %i", bank);
    setLower(kScreenReset, 2, text);
}

void LblMenuAntenna(Works& works) {
    if (!shown(works, kScreenBank)) return;
    // Zeroed because GetLblInterface writes nothing for a mode outside 0..2; the label then
    // becomes empty.
    char text[16] = {};
    GetLblInterface(works.ModeWorkIdx, text, sizeof text);
    setLower(kScreenBank, 2, text);
}

void ImpostaLblManuale(Works& works) {
    if (!shown(works, kScreenManual)) return;
    char text[32];
    std::snprintf(text, sizeof text, "     %u", static_cast<unsigned>(works.tuneL.load()));
    setLower(kScreenManual, 3, text);
    std::snprintf(text, sizeof text, "     %u", static_cast<unsigned>(works.tuneC.load()));
    setLower(kScreenManual, 5, text);
    const int mode = DecodeModoFromTuneval(works, works.tuneVal);
    setLower(kScreenManual, 1, mode == 1 ? "CL" : mode == 2 ? "LC" : "ByP");
}

void SetMainKeyLabel(Works& works, int key, const char* text) {
    if (!shown(works, kScreenMain) || key < 1 || key > 6) return;
    setLower(kScreenMain, key, text);
}

void GetLblInterface(int mode, char* to, size_t size) {
    if (mode < 0 || mode > 2 || to == nullptr || size == 0) return;
    std::snprintf(to, size, "%s", MODEwork[mode]);
}

bool VerifyError(Works& works) {
    // Works on a copy of the list. The four temperature codes are skipped, the first other code
    // ends the search with true, and an empty list gives false.
    const FaultListCopy faults = CopyFaultList(works);
    for (int i = 0; i < faults.count; ++i) {
        switch (faults.codes[i]) {
            case kFaultTemp1High:
            case kFaultTemp2High:
            case kFaultTemp1Warning:
            case kFaultTemp2Warning:
                break;
            default:
                return true;
        }
    }
    return false;
}
