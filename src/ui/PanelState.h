#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "core/LockedText.h"

// Values of failCode: which link thread failed, so that the retry screen restarts the right
// one (see LinkRetry.h), and the value that sends the panel back to the operating picture.
namespace fail_code {
constexpr int32_t Linear = 1;      // amplifier link
constexpr int32_t Cat = 2;         // CAT bridge
constexpr int32_t Serial = 3;      // transceiver serial link
constexpr int32_t CatSerial = 4;   // CAT frequency poll
constexpr int32_t ZibReadFFT = 5;  // receiver USB stream
constexpr int32_t Handled = -1;
}  // namespace fail_code

// Bits of viewFlags: the page shown over the operating screen (both clear on it).
constexpr uint8_t kViewFlagStatus = 0x01;       // status information page
constexpr uint8_t kViewFlagMemoryTable = 0x02;  // memory table page

// Bits of txTestFlags, the transmit test of the manual state.
constexpr uint8_t kTxTestFlagRequest = 0x01;        // request pending for the transceiver link
constexpr uint8_t kTxTestFlagStart = 0x02;          // the request starts the test (clear: stops)
constexpr uint8_t kTxTestFlagAntennaSwitch = 0x10;  // "AN" value switched for the test
constexpr uint8_t kTxTestFlagAntennaDone = 0x20;    // the amplifier confirmed that switch

// Bits of updateFlags, the update and service switches.
constexpr uint8_t kUpdateFlagFwArm = 0x01;          // firmware update armed
constexpr uint8_t kUpdateFlagRemoteService = 0x02;  // remote service armed
constexpr uint8_t kUpdateFlagFwUpdating = 0x04;     // amplifier reset for its firmware update
constexpr uint8_t kUpdateFlagUiArm = 0x08;          // panel program update armed

// Bits of hintFlags, the one-line hints of the main screen.
constexpr uint8_t kHintFlagSecondFunction = 0x01;  // "Entering second function..."
constexpr uint8_t kHintFlagBypassNotSaved = 0x02;  // "ATU ByPass not saved!"

struct Works;

// Calls from the panel into subsystems built beside it; an empty one is skipped or answered as
// its comment says.
struct PanelCallOuts {
    // The remote equipment check (0 all found, 1 receiver, 2 CAT port, 3 audio missing); while
    // empty the receiver counts as missing.
    int (*Find_Remote_Settings)(Works&) = nullptr;
};

// Fields of the front panel: screens, menus, meters, refresh and the I/O board.
struct PanelState {
    std::atomic<uint8_t> reloadImg{0};
    std::atomic<int32_t> failCode{0};
    LockedText<100> failMsg;

    std::atomic<float> needleFwd{0}, needleRight{0}, peakNeedleFwd{0}, peakNeedleRight{0};
    std::atomic<uint32_t> refreshUsec{0};
    std::atomic<int32_t> workView{0};

    std::atomic<uint8_t> remoteMode{0};
    std::atomic<int32_t> screenState{0};
    std::atomic<int32_t> menuCount{0};
    std::atomic<int32_t> menuIdx{0};
    std::atomic<int32_t> menuItem{0};
    std::atomic<int32_t> plotSpanHz{0};
    std::atomic<uint8_t> viewFlags{0};

    std::atomic<int32_t> peakHoldFwd{0};
    std::atomic<float> peakFwd{0};
    std::atomic<int32_t> peakStepFwd{0};
    std::atomic<int32_t> peakHoldRight{0};
    std::atomic<float> peakRight{0};
    std::atomic<int32_t> peakStepRight{0};

    std::atomic<float> cpuTemp{0}, gpuTemp{0};
    LockedText<80> dateText;

    std::atomic<time_t> lastKeyTime{0};
    std::atomic<uint8_t> saverOn{0};
    std::atomic<uint8_t> factoryArm{0};
    std::atomic<uint8_t> boardCmd{0};
    std::atomic<uint8_t> boardData[4] =
        {};  // I/O board replies: version, 12 V, 15 V, amplifier supply
    std::atomic<int32_t> trxTx{0};
    std::atomic<uint8_t> boardClock{0};  // I/O board clock flag
    // I/O board poll scheduler of the GPIO thread: which reading is asked next (0-4), and
    // the poll cycles left until then.
    std::atomic<uint8_t> boardPollIdx{0};
    std::atomic<int32_t> boardPollWait{0};
    std::atomic<uint8_t> txTestFlags{0};
    std::atomic<int32_t> txTestHold{0};
    std::atomic<uint8_t> updateFlags{0};
    std::atomic<uint8_t> hintFlags{0};

    // Spectrum plot: the grid's layout (InitGrid, the view switch) and the scale the menu
    // edits, read by every refresh pass in the plot views.
    std::atomic<int32_t> SchermoWidth{0}, SchermoHeight{0};
    std::atomic<int32_t> divX{0}, divY{0};
    std::atomic<int32_t> borderLeft{0}, borderRight{0}, borderTop{0}, borderBottom{0};
    std::atomic<int32_t> xRangeStart{0}, xRangeEnd{0};
    std::atomic<int32_t> LabelBorder{0};
    std::atomic<int32_t> RefLevel{0}, RefPos{0}, PointDiv{0};
    std::atomic<int32_t> r_x{0}, r_y{0};
    std::atomic<int32_t> bound_left{0}, bound_right{0}, b_top{0}, b_bottom{0};

    // The system readers of the refresh: "my_temp" runs again only from cpuTempDueUs on
    // (monotonic), its failure to start is logged once, and dateText is rewritten only when
    // the whole second changed.
    std::atomic<int64_t> cpuTempDueUs{0};
    std::atomic<uint8_t> cpuTempFailLogged{0};
    std::atomic<time_t> dateTextSec{-1};
    // Bank editing of the save, copy and reset screens.
    std::atomic<int32_t> saveBank{0}, saveAnt{0};
    std::atomic<int32_t> copyFrom{0}, copyTo{0};
    std::atomic<int32_t> resetBank{0};

    PanelCallOuts panelCalls;
};
