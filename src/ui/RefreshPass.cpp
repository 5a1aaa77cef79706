// One frame of the refresh thread and the periodic work it drives.
#include <cstdio>
#include <iterator>
#include <mutex>

#include "amp/AmpState.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "display/Png.h"
#include "display/TTF.h"
#include "links/Serial.h"
#include "links/TrxParams.h"
#include "tuner/AutoTune.h"
#include "ui/Labels.h"
#include "ui/Menu.h"
#include "ui/Plot.h"
#include "ui/Readers.h"
#include "ui/Refresh.h"
#include "ui/StatusRecord.h"

namespace {

constexpr int kErrorSlot = 9;
constexpr int kDateSlot = 6;
constexpr int kDateRight = 780;
constexpr int kDateBaseline = 17;
constexpr int32_t kRetryScreen = 5;

// A positive anValue is consumed once: it is zeroed as its command is queued, so later frames
// queue nothing until something sets it again.
void queueAnValueIfAsked(Works& works) {
    if (works.anValue > 0) {
        works.anValue = 0;
        IncPNTIn_CMDLinear(kCmdAnValue, works);
    }
}

void drawFailure(Works& works) {
    works.imageName.set(works.powerModel == '1' ? "start120" : "start");
    getPng(works);
    fbSetBack(works.fb);
    char text[128];
    std::snprintf(text, sizeof text, "Error! %s", works.failMsg.get().c_str());
    putString(kErrorSlot, 130, 300, text, 255, 255, 255, works.fb);
    works.screenState = kRetryScreen;
    LoadButtons(works);
}

void screenSaver(Works& works) {
    const int idx = works.SaveScreenIdx;
    if (idx >= static_cast<int>(std::size(SaveScreen)) || works.saverOn != 0) return;
    const time_t idle = works.sys.clock->wallTime() - works.lastKeyTime;
    // Whole minutes are compared: 119 s idle counts as 1, so a limit of 2 is first met at 120 s.
    if (idle / 60 < SaveScreen[idx]) return;
    works.saverOn = 1;
    works.imageName.set("start");
    getPng(works);
    fbSetBack(works.fb);
}

// The station frequency from the interface's source; a changed one (or no band yet) runs the
// selection pass.
void followFrequency(Works& works, const TrxParams& trx) {
    // A mode outside 0 to 2 leaves works.freq as it was, and the selection check below still runs
    // on it.
    switch (works.ModeWorkIdx) {
        case 1:
            works.freq = trx.freqActive;
            break;
        case 2:
            queueAnValueIfAsked(works);
            works.freq = works.catFreq.load();
            break;
        case 0:
            works.freq = works.ampFreq.load();
            queueAnValueIfAsked(works);
            break;
        default:
            break;
    }
    if (SelectionPassDue(works)) SelectionPass(works);
}

void coordinateTransceiver(Works& works, const TrxParams& trx) {
    if (works.ModeWorkIdx != 1) return;
    works.trxTx = trx.tx == 1 ? 1 : 0;
    // Storing the new value at once makes a change from 1 to 2 queue one command, not one per
    // frame. Transmission, a tuning in state 1 or either test flag postpones it to a later frame;
    // trxTx is refreshed first because this condition reads it.
    if (works.anValue != trx.s11b5 && works.tuneState != 1 && works.trxTx == 0 &&
        (works.txTestFlags & (kTxTestFlagAntennaSwitch | kTxTestFlagAntennaDone)) == 0) {
        works.anValue = trx.s11b5;
        IncPNTIn_CMDLinear(kCmdAnValue, works);
    }
    GestTuneTrx(works);
}

void drawDate(Works& works) {
    const std::string date = works.dateText.get();
    // The text ends at a fixed right edge: a width of 100 puts its start at 780 - 100 = 680.
    const int width = getStringSpace(kDateSlot, date.c_str());
    putString(kDateSlot, kDateRight - width, kDateBaseline, date.c_str(), 255, 255, 255, works.fb);
}

void operatingScreen(Works& works) {
    ReadCPUTemp(works);
    ReadDataOra(works);
    if (works.ViewTimeStr == 1 && works.viewFlags == 0) drawDate(works);
    // The image is fetched once per request, since the flag is cleared after the load; the other
    // frames skip this.
    if (works.reloadImg == 1) {
        works.imageName.set(works.powerModel == '1' ? "img1b" : "img1");
        getPng(works);
        works.reloadImg = 0;
    }
    LoadButtons(works);
    const int32_t view = works.workView;
    // Nonzero viewFlags keeps the buttons but draws neither meters nor grid.
    if (works.viewFlags != 0) return;
    if (view >= 1 && view <= 3) DrawMeters(works);
    if (view == 4 || view == 5) DrawGrid(works);
}

void sendStatus(Works& works) {
    if (works.wsConnected != 1 || works.linkCalls.sendWebSockStatusFrame == nullptr) return;
    // The extra byte holds the closing NUL, which is not sent.
    char record[kStatusRecordLength + 1];
    CreaBufferDiStato(works, record);
    works.linkCalls.sendWebSockStatusFrame(works, record, kStatusRecordLength);
}

// Steps up to the frame's content; the failure steps end the content early.
void drawFrame(Works& works) {
    // Only what the last frame drew is restored, and only what changed is shown (below).
    fbSetBackChanged(works.fb);
    if (works.failCode > 0) {
        drawFailure(works);
        return;
    }
    // This lasts one frame: with failCode back at 0 the next frame draws its normal content.
    if (works.failCode == fail_code::Handled) {
        works.screenState = 0;
        SetWorkImg(works);
        works.failCode = 0;
        return;
    }
    // The saver is judged before the content, so the frame that starts it already leaves out the
    // operating screen. Frequency following and transceiver coordination go on while it is shown.
    screenSaver(works);
    TrxParams trx{};
    if (works.ModeWorkIdx == 1) getParameters(trx, works);
    followFrequency(works, trx);
    coordinateTransceiver(works, trx);
    if (works.saverOn == 0) operatingScreen(works);
}

}  // namespace

void RefreshStart(Works& works) {
    works.peakNeedleFwd = 0;
    works.peakNeedleRight = 0;
    InitGrid(works);
}

// The result is the pass's whole duration in milliseconds, sleep included, rounded down: 40900 us
// gives 40.
int32_t RefreshPass(Works& works) {
    Clock& clock = *works.sys.clock;
    const int64_t startUs = clock.monotonicUs();
    {
        // The lock covers drawing and showing as one step. It is released before the status is
        // sent and before the sleep, so other users of drawMut do not wait for those.
        std::lock_guard frame(works.drawMut);
        drawFrame(works);
        fbRealizeChanged(works.fb);
    }
    sendStatus(works);
    clock.sleepUs(works.refreshUsec);
    return static_cast<int32_t>((clock.monotonicUs() - startUs) / 1000);
}
