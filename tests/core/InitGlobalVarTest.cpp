/*
 * Checks which values InitGlobalVar resets and which it must leave alone. A table pairs each plain
 * default with a function that spoils the value and one that reads it back. The first test spoils
 * everything, runs the reset once and compares; texts, byte arrays and the start time are handled
 * beside the table because they don't fit a number. The other two tests set up state that has to
 * survive the reset: queued commands, faults, link state and the setup record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CommandQueue.h"
#include "core/Works.h"
#include "support/TestStation.h"

namespace {

// A value of the record or of the process, and its documented default. Every one is spoiled
// before InitGlobalVar runs, so a default it forgets or gets wrong shows by name.
struct Documented {
    const char* name;
    // Plain function pointers are enough, since the lambdas in the table capture nothing. The
    // record is passed in at the call, so the table can be built before a station exists.
    void (*spoil)(Works&);
    double (*read)(const Works&);
    double value;
};

// 77 differs from every default in the table and fits in a signed byte, so a value that was not
// reset can't pass by chance. Reading through double lets integer and floating fields share one
// comparison.
#define FIELD(field, value)                     \
    Documented(                                 \
        #field, [](Works& w) { w.field = 77; }, \
        [](const Works& w) { return static_cast<double>(w.field); }, value)
// Ignores the record but keeps the same signatures, so one loop handles both kinds of entry. These
// values outlive the station, and it is the reset under test that removes the 77 again.
#define GLOBAL(global, value)                 \
    Documented(                               \
        #global, [](Works&) { global = 77; }, \
        [](const Works&) { return static_cast<double>(global); }, value)

// A field is checked only if it has an entry here, so a new default needs one too. Some defaults
// work together: freq and lastFreq start equal, while confRow and bandRow start at -1, which
// matches no row and so lets the first selection send its settings.
const Documented kDocumented[] = {
    // Process and display
    FIELD(running, 1),
    FIELD(reloadImg, 1),
    FIELD(failCode, 0),
    FIELD(region, 255),
    FIELD(powerModel, 255),
    // Remote link and audio
    FIELD(TcpPort, 6666),
    FIELD(wsFD, -1),
    FIELD(wsConnected, 0),
    FIELD(imageX, 0),
    FIELD(imageY, 0),
    FIELD(audioFrames, 240),
    FIELD(audioFormat, 2),
    FIELD(audioRate, 48000),
    // Setup and devices
    FIELD(AudioCompress, 0),
    FIELD(catFD, 0),
    FIELD(serFD, 0),
    FIELD(linFD, 0),
    FIELD(catSerFD, 0),
    // Meters and command queue
    FIELD(needleFwd, 0),
    FIELD(needleRight, 0),
    FIELD(peakNeedleFwd, 0),
    FIELD(peakNeedleRight, 0),
    FIELD(refreshUsec, 10000),
    FIELD(workView, 1),
    FIELD(cmdBurst, 0),
    // Tables and panel state
    FIELD(remoteMode, 0),
    FIELD(menuIdx, 0),
    FIELD(menuItem, 0),
    FIELD(plotSpanHz, 160000),
    // Frequency and amplifier state
    FIELD(freq, 14070000),
    FIELD(lastFreq, 14070000),
    FIELD(antenna, 0),
    FIELD(anValue, 0),
    FIELD(viewFlags, 0),
    FIELD(ampStat0, 0),
    FIELD(ampStat1, 0),
    FIELD(ampProt, 0),
    FIELD(pwrIn, 0),
    FIELD(fwd, 0),
    FIELD(refl, 0),
    FIELD(pwrPeak, 0),
    FIELD(rawPwrIn, 0),
    FIELD(rawFwd, 0),
    FIELD(rawRefl, 0),
    FIELD(swr, 0),
    FIELD(rawCurrent, 0),
    FIELD(temp1, 0),
    FIELD(temp2, 0),
    FIELD(fanPct, 0),
    FIELD(fanPctSent, 0),
    // Tuner
    FIELD(tuneFlags, 0),
    FIELD(byPassATU, 0),
    FIELD(byPassAmpl, 1),
    FIELD(tuneVal, 0),
    // Settings and further state
    FIELD(FreqSensIn, 0),
    FIELD(FreqPeriodTime, 10),
    FIELD(Attenuator, 0),
    FIELD(attSel, 0),
    FIELD(AttenuatorTune, 0),
    FIELD(cpuTemp, 0),
    FIELD(gpuTemp, 0),
    FIELD(ViewTimeStr, 0),
    FIELD(ViewTemp, 0),
    FIELD(MaxTemperature, 60.0),
    FIELD(MaxTemperature2, 80.0),
    FIELD(PowerUnits, 0),
    FIELD(SaveScreenIdx, 0),
    FIELD(saverOn, 0),
    FIELD(factoryArm, 0),
    FIELD(tsPwin, 4095),
    FIELD(tsFwd, 4095),
    FIELD(tsRefl, 1500),
    FIELD(tsCorrente, 3700),
    FIELD(boardCmd, 0xB0),
    FIELD(trxTx, 0),
    FIELD(MaxTempAllowed, 60),
    FIELD(PSpar1, 1),
    FIELD(PSpar2, 1000),
    FIELD(PSpar3, 0),
    FIELD(PSpar4, 0),
    FIELD(GMpar1, 2),
    FIELD(GMpar2, 100),
    FIELD(Isteresi1, 1),
    FIELD(Isteresi2, 1),
    FIELD(confRow, -1),
    FIELD(boardClock, 1),
    FIELD(faultMute, 1),
    FIELD(txTestFlags, 0),
    FIELD(txTestHold, 0),
    // Tables, I/O board, link
    FIELD(editRow, 0),
    FIELD(editCol, -1),
    FIELD(lastCmdState, 0),
    FIELD(retryTotal, 0),
    FIELD(retryCount, 0),
    FIELD(cmdFailCount, 0),
    FIELD(OffsetPlot, 0),
    FIELD(ModeWorkIdx, -1),
    FIELD(catFreq, 0),
    FIELD(updateFlags, 0),
    FIELD(TUNEenabled, 0),
    FIELD(NumBanco, 1),
    FIELD(MAXbank, 20),
    FIELD(bandRow, -1),
    // Last come
    FIELD(serTimeoutHold, 0),
    FIELD(hintFlags, 0),
    FIELD(EnableDebug, 0),
    FIELD(playReady, 0),
    FIELD(remoteFault, 0),
    FIELD(EnableLOGTemp, 0),
    FIELD(logTempOn, 0),
    FIELD(logTempMs, 0),
    // Process-wide values
    GLOBAL(TIME_LONG_PRESS, 0.5),
    GLOBAL(number_ofStep_meter_FWD, 60),
    GLOBAL(number_ofStep_meter_REFL, 60),
    GLOBAL(number_ofStep_meter_SWR, 60),
    GLOBAL(number_ofStep_meter_PW, 60),
    GLOBAL(fattoremedia, 2),
    GLOBAL(PeakDecrement, 1.0),
    GLOBAL(PeakDecrementTime, 1),
    GLOBAL(TimerPeakSec, 3000),
};

#undef FIELD
#undef GLOBAL

// Takes the array by reference so that N is its real size, and passes that length on. The string
// then keeps zero bytes instead of ending at the first one, and a mismatch covers the whole field.
template <size_t N>
std::string bytes(const uint8_t (&field)[N]) {
    return std::string(reinterpret_cast<const char*>(field), N);
}

TEST(InitGlobalVar, WritesTheDefaults) {
    TestStation station;
    Works& w = station.works();
    for (const Documented& d : kDocumented)
        d.spoil(w);
    std::strcpy(w.swVersion, "9.999");
    w.failMsg.set("spoilt");
    w.dateText.set("spoilt");
    w.genSettings.set("spoilt");
    w.statusCmd.set("spoilt");
    // Fills the arrays to their last byte, so a reset that clears only the beginning is noticed.
    std::memset(w.ee0, 0x5A, sizeof w.ee0);
    std::memset(w.ee1, 0x5A, sizeof w.ee1);
    std::memset(w.ampVersion, 0x5A, sizeof w.ampVersion);
    std::memset(w.lastCmd, 0x5A, sizeof w.lastCmd);
    w.lastKeyTime = 77;
    // Moves the clock 5 seconds on. A lastKeyTime taken when the station was built would now be 5
    // seconds behind and fail the last check.
    station.clock().advanceUs(5'000'000);  // the start is now, not when the station was made
    InitGlobalVar(w);

    for (const Documented& d : kDocumented)
        EXPECT_DOUBLE_EQ(d.read(w), d.value) << d.name;
    EXPECT_STREQ(w.swVersion, "0.048");
    EXPECT_EQ(w.failMsg.get(), "");
    EXPECT_EQ(w.dateText.get(), "");
    EXPECT_EQ(w.genSettings.get(), "");
    EXPECT_EQ(w.statusCmd.get(), "");
    EXPECT_EQ(bytes(w.ee0), std::string(sizeof w.ee0, '\0'));
    EXPECT_EQ(bytes(w.ee1), std::string(sizeof w.ee1, '\0'));
    EXPECT_EQ(std::string(w.ampVersion, sizeof w.ampVersion),
              std::string(sizeof w.ampVersion, '\0'));
    EXPECT_EQ(std::string(w.lastCmd, sizeof w.lastCmd), std::string(sizeof w.lastCmd, '\0'));
    EXPECT_EQ(w.lastKeyTime, station.clock().wallTime());  // the time of the start
}

// Commands may already be waiting and faults may already be listed when the defaults are written,
// and neither may be lost. The setup pointer must also still lead to the same record.
TEST(InitGlobalVar, LeavesQueueFaultsPointersAndLinkStateAlone) {
    TestStation station;
    Works& w = station.works();
    IncPNTIn_CMDLinear(kCmdProtectionOff, w);
    w.faultCount = 2;
    w.faultList[0] = 4;
    w.mrAck = 1;
    linearProcessStatus = 3;
    // Uses the spoiling value of the table, but here it has to survive.
    counterrortimeout = 77;
    SetupRecord* setup = w.setup;
    InitGlobalVar(w);

    int32_t command = 0;
    ASSERT_TRUE(TakeCmdLinear(w, command));
    EXPECT_EQ(command, 17);
    EXPECT_EQ(w.faultCount, 2);
    EXPECT_EQ(w.faultList[0], 4);
    EXPECT_EQ(w.mrAck, 1);
    EXPECT_EQ(linearProcessStatus, 3);
    EXPECT_EQ(counterrortimeout, 77);
    EXPECT_EQ(w.setup, setup);
    // Both are process-wide and the reset does not touch them, so they are put back by hand for
    // the tests that run afterwards in the same process.
    linearProcessStatus = 0;
    counterrortimeout = 0;
}

// The setup record is the setup read's to fill: the defaults of the settings kept in works
// change nothing in it.
TEST(InitGlobalVar, LeavesTheSetupRecordAlone) {
    TestStation station;
    Works& w = station.works();
    // Fills every position, so that a single character written by the reset shows up, wherever it
    // lies.
    for (int i = 0; i < SetupRecord::kSize; ++i)
        w.setup->set(i, 'x');
    InitGlobalVar(w);
    // Stops at the first changed character, which names the position without one failure for each
    // that follows.
    for (int i = 0; i < SetupRecord::kSize; ++i)
        ASSERT_EQ(w.setup->at(i), 'x') << "character " << i;
}

}  // namespace
