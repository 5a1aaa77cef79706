/*
 * Defines the process-wide panel and meter values and puts the station record back to its
 * defaults. InitGlobalVar restores the defaults held in the settings table, then runs one helper
 * for each group of fields; InitSettingVars does the first part alone.
 */
#include "core/Works.h"

#include <cstring>

#include "core/SetupKeys.h"
#include "core/Version.h"

std::atomic<double> TIME_LONG_PRESS{0.5};
std::atomic<int32_t> number_ofStep_meter_FWD{60};
std::atomic<int32_t> number_ofStep_meter_REFL{60};
std::atomic<int32_t> number_ofStep_meter_SWR{60};
std::atomic<int32_t> number_ofStep_meter_PW{60};
std::atomic<int32_t> fattoremedia{2};
std::atomic<double> PeakDecrement{1.0};
std::atomic<int32_t> PeakDecrementTime{1};
std::atomic<int32_t> TimerPeakSec{3000};
// From here on, no helper below writes these values back: a reset leaves the link's state, the
// tune step and the editor's cursors as they stand.
std::atomic<int32_t> linearProcessStatus{0};
std::atomic<int32_t> counterrortimeout{0};
std::atomic<int32_t> StepTune1{0};
std::atomic<int32_t> CntIP{0}, CntDNS{0}, CntNetMask{0}, CntGateway{0};

namespace {

void initProcessAndDisplay(Works& works) {
    // A call made after running was cleared sets it again, so a reset must not follow a request to
    // stop.
    works.running = 1;
    works.reloadImg = 1;
    // Drops, code and text together, a failure that OpenStationPort handed to the panel.
    works.failCode = 0;
    works.failMsg.clear();
    works.region = 255;
    works.powerModel = 255;
    // Copies at most one character less than the buffer holds and pads with NULs up to there; the
    // buffer's last byte is not written here.
    std::strncpy(works.swVersion, kVersionText, sizeof works.swVersion - 1);
    // sizeof measures the whole buffer only while these members are arrays. Turned into pointers,
    // they would have just a pointer's size cleared.
    std::memset(works.ee0, 0, sizeof works.ee0);
    std::memset(works.ee1, 0, sizeof works.ee1);
    std::memset(works.ampVersion, 0, sizeof works.ampVersion);
}

void initRemote(Works& works) {
    // No open descriptor is negative, so -1 cannot be mistaken for one. The four descriptors in
    // initDevicesAndMeters start at 0 instead.
    works.wsFD = -1;
    works.wsConnected = 0;
    works.imageX = 0;
    works.imageY = 0;
    works.audioFormat = 2;
    works.audioRate = 48000;
}

void initDevicesAndMeters(Works& works) {
    works.catFD = 0;
    works.serFD = 0;
    works.linFD = 0;
    works.catSerFD = 0;
    works.needleFwd = 0;
    works.needleRight = 0;
    works.peakNeedleFwd = 0;
    works.peakNeedleRight = 0;
    works.refreshUsec = 10000;
    works.workView = 1;
    works.cmdBurst = 0;
}

void initPanelMenuAndPlot(Works& works) {
    works.remoteMode = 0;
    works.menuIdx = 0;
    works.menuItem = 0;
    works.plotSpanHz = 160000;
}

void initFrequencyAndAmplifier(Works& works) {
    // The two start equal, so comparing them shows no change until one is written.
    works.freq = 14070000;
    works.lastFreq = 14070000;
    works.anValue = 0;
    works.viewFlags = 0;
    works.ampStat0 = 0;
    works.ampStat1 = 0;
    works.ampProt = 0;
    works.pwrIn = 0;
    works.fwd = 0;
    works.refl = 0;
    works.pwrPeak = 0;
    works.rawPwrIn = 0;
    works.rawFwd = 0;
    works.rawRefl = 0;
    works.swr = 0;
    works.rawCurrent = 0;
    works.temp1 = 0;
    works.temp2 = 0;
    works.fanPct = 0;
    works.fanPctSent = 0;
}

void initTuner(Works& works) {
    works.tuneFlags = 0;
    works.byPassATU = 0;
    works.byPassAmpl = 1;
    works.tuneVal = 0;
}

void initSettingsAndState(Works& works) {
    works.attSel = 0;
    works.cpuTemp = 0;
    works.gpuTemp = 0;
    works.dateText.clear();
    // Reads the platform's clock, so sys.clock must be set before InitGlobalVar is called; the
    // other defaults in this helper are fixed.
    works.lastKeyTime = works.sys.clock->wallTime();
    works.saverOn = 0;
    works.factoryArm = 0;
    works.tsPwin = 4095;
    works.tsFwd = 4095;
    works.tsRefl = 1500;
    works.tsCorrente = 3700;
    works.boardCmd = 0xB0;
    works.trxTx = 0;
    works.genSettings.clear();
    works.confRow = -1;
    works.boardClock = 1;
    works.faultMute = 1;
    works.txTestFlags = 0;
    works.txTestHold = 0;
}

void initTablesAndLink(Works& works) {
    works.editRow = 0;
    works.editCol = -1;
    std::memset(works.lastCmd, 0, sizeof works.lastCmd);
    works.lastCmdState = 0;
    works.retryTotal = 0;
    works.retryCount = 0;
    works.cmdFailCount = 0;
    // No array index can be -1, whereas 0 would name the first entry; confRow, editCol and bandRow
    // start the same way.
    works.ModeWorkIdx = -1;
    works.catFreq = 0;
    works.updateFlags = 0;
    works.statusCmd.clear();
    works.bandRow = -1;
}

void initHoldOffsHintsRemoteAndTempLog(Works& works) {
    works.serTimeoutHold = 0;
    works.hintFlags = 0;
    works.playReady = 0;
    works.remoteFault = 0;
    works.logTempOn = 0;
    works.logTempMs = 0;
}

// These live outside the record, so they need their own step. The 60 repeats the initialisers at
// the top: change both together.
void initGlobals() {
    number_ofStep_meter_FWD = 60;
    number_ofStep_meter_REFL = 60;
    number_ofStep_meter_SWR = 60;
    number_ofStep_meter_PW = 60;
}

}  // namespace

void InitSettingVars(Works& works) {
    // Rows marked AtSetupRead are not restored here and keep their present value.
    RestoreWorksDefaults(works, SetupKey::WithRecordDefaults);
}

void InitGlobalVar(Works& works) {
    // Comes first, so a helper below that writes the same field has the last word.
    InitSettingVars(works);
    initProcessAndDisplay(works);
    initRemote(works);
    initDevicesAndMeters(works);
    initPanelMenuAndPlot(works);
    initFrequencyAndAmplifier(works);
    initTuner(works);
    initSettingsAndState(works);
    initTablesAndLink(works);
    initHoldOffsHintsRemoteAndTempLog(works);
    initGlobals();
}
