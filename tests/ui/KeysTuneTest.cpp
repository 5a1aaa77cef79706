// The keys of the tune screen and of manual tuning, and the transmit test they start.
#include <gtest/gtest.h>

#include "KeysFixture.h"
#include "amp/AmpState.h"
#include "amp/Decode.h"
#include "links/Serial.h"
#include "platform/SerialPort.h"
#include "tuner/TuneMemory.h"
#include "ui/PanelState.h"

namespace {

using KeysTune = KeysFixture;

// The manual flag belongs to key 6 of the tune screen alone: after a visit to the manual
// screen, the next tap there only clears it, and the tap after that enters manual tuning.
TEST_F(KeysTune, OnlyKey6OfTheTuneScreenClearsTheManualFlag) {
    works().screenState = kScreenTune;
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenManual);
    EXPECT_EQ(works().manualFlag, 1);
    EXPECT_EQ(queued(), std::vector<int32_t>{kCmdReadTunerWord});

    shortPress(1);  // to the save screen
    EXPECT_EQ(works().screenState, kScreenSave);
    shortPress(1);  // ESC to the operating screen
    shortPress(4);  // TUNE
    ASSERT_EQ(works().screenState, kScreenTune);
    for (int key : {2, 3, 5, 5})
        shortPress(key);
    EXPECT_EQ(works().manualFlag, 1);

    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenTune);
    EXPECT_EQ(works().manualFlag, 0);
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenManual);
    EXPECT_EQ(works().manualFlag, 1);
}

TEST_F(KeysTune, AHeldKey6ResendsTheAmplifierStateWithTheFrequencyOnlyWhereThereIsOne) {
    struct Case {
        int mode;
        std::vector<int32_t> commands;
    };
    const Case cases[] = {
        {1,
         {kCmdProtectionOff, kCmdClearProtections, kCmdFrequency, kCmdThresholds, kCmdOperate,
          kCmdAnValue, kCmdAntenna, kCmdAttenuator}},
        {0,
         {kCmdProtectionOff, kCmdClearProtections, kCmdThresholds, kCmdOperate, kCmdAnValue,
          kCmdAntenna, kCmdAttenuator}},
    };
    for (const Case& c : cases) {
        works().screenState = kScreenTune;
        works().ModeWorkIdx = c.mode;
        queued();
        longPress(6);
        EXPECT_EQ(queued(), c.commands) << "mode " << c.mode;
        EXPECT_EQ(works().screenState, kScreenTune);
        EXPECT_EQ(works().manualFlag, 0);
    }
}

TEST_F(KeysTune, Key5TogglesTheTunerBypass) {
    works().screenState = kScreenTune;
    works().byPassATU = 0;
    shortPress(5);
    EXPECT_EQ(works().byPassATU, 1);
    EXPECT_EQ(queued(), std::vector<int32_t>{kCmdTuneBypass});
    shortPress(5);
    EXPECT_EQ(works().byPassATU, 0);
    const std::vector<int32_t> reload = queued();
    ASSERT_EQ(reload.size(), 1u);
    EXPECT_NE(reload[0], kCmdTuneBypass);  // the stored setting (or the cleared word) instead
}

TEST_F(KeysTune, EveryKeyClearsTheBypassHintAndKey1WaitsForARunningSearch) {
    for (int key = 1; key <= 6; ++key) {
        works().screenState = kScreenTune;
        works().hintFlags = kHintFlagBypassNotSaved;
        works().tuneState = 1;
        shortPress(key);
        EXPECT_EQ(works().hintFlags & kHintFlagBypassNotSaved, 0) << key;
        works().tuneState = 0;
    }
    works().screenState = kScreenTune;
    shortPress(1);
    EXPECT_EQ(works().screenState, kScreenMain);
}

// The inductor and capacitor keys step the tuner word under its lock; the steps stay within
// 0..511, and a held key repeats.
TEST_F(KeysTune, ManualStepsStayWithinTheTunersRange) {
    struct Case {
        int key;
        int l, c;
        int expectL, expectC;
    };
    const Case cases[] = {
        {3, 510, 7, 511, 7}, {3, 511, 7, 511, 7}, {2, 0, 7, 0, 7}, {2, 1, 7, 0, 7},
        {5, 7, 510, 7, 511}, {5, 7, 511, 7, 511}, {4, 7, 0, 7, 0}, {4, 7, 300, 7, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " L " << c.l << " C " << c.c);
        works().screenState = kScreenManual;
        works().tuneL = c.l;
        works().tuneC = c.c;
        SetI(works(), c.l);
        SetC(works(), c.c);
        queued();
        EXPECT_EQ(longPress(c.key), 1);
        EXPECT_EQ(works().tuneL, c.expectL);
        EXPECT_EQ(works().tuneC, c.expectC);
        EXPECT_EQ(DecodeInduttanzaFromTuneval(works().tuneVal), c.expectL);
        EXPECT_EQ(DecodeCapacitaFromTuneval(works().tuneVal), c.expectC);
        const bool changed = c.l != c.expectL || c.c != c.expectC;
        EXPECT_EQ(queued(), changed ? std::vector<int32_t>{kCmdTunerWord} : std::vector<int32_t>{});
        EXPECT_EQ(works().semTuneval, 0);
        EXPECT_EQ(shortPress(c.key), 0);  // the step on release repeats nothing
    }
}

TEST_F(KeysTune, AHeldKey1ChangesTheNetworkOfAManualTuning) {
    works().screenState = kScreenManual;
    struct Case {
        uint8_t mode;
        uint8_t expect;
    };
    for (const Case c : {Case{1, 2}, Case{2, 1}, Case{3, 1}, Case{0, 1}}) {
        works().tuneMode = c.mode;
        queued();
        EXPECT_EQ(longPress(1), 0);
        EXPECT_EQ(works().tuneMode, c.expect);
        EXPECT_EQ(DecodeModoFromTuneval(works(), works().tuneVal), c.expect);
        EXPECT_EQ(queued(), std::vector<int32_t>{kCmdTunerWord});
        EXPECT_EQ(works().screenState, kScreenManual);
    }
    works().tuneState = 1;  // not while a search runs
    longPress(1);
    EXPECT_TRUE(queued().empty());
}

// Key 6 of the manual screen starts and stops a transmit test; the transceiver link carries
// it out, and with a separate receive coax it waits until the amplifier has switched.
TEST_F(KeysTune, TheTransmitTestRunsOverTheTransceiverLink) {
    SerialPort port;  // never opened: what the link sends shows in its log lines
    works().screenState = kScreenManual;
    works().ampStat0 = kAmpStat0CoaxRxTx;
    works().anValue = 3;

    shortPress(6);
    EXPECT_EQ(works().txTestFlags,
              kTxTestFlagRequest | kTxTestFlagStart | kTxTestFlagAntennaSwitch);
    EXPECT_EQ(works().anValue, 0);
    EXPECT_EQ(queued(), std::vector<int32_t>{kCmdAnValue});
    EXPECT_EQ(GetKeyLabel(kScreenManual, 10), "StopTX");

    SendPendingTrxCommands(works(), port);
    EXPECT_FALSE(station.log().hasProgress("SENT ZIB TX2...\n"));  // the switch is on its way
    DecodeCatCmd(works(), "AN0;", 6);
    SendPendingTrxCommands(works(), port);
    EXPECT_TRUE(station.log().hasProgress("SENT ZIB TX2...\n"));

    shortPress(6);
    EXPECT_EQ(works().txTestFlags, kTxTestFlagRequest);
    EXPECT_EQ(GetKeyLabel(kScreenManual, 10), "StartTX");
    SendPendingTrxCommands(works(), port);
    EXPECT_TRUE(station.log().hasProgress("SENT ZIB RX...\n"));
    EXPECT_EQ(works().txTestHold, 30);
    EXPECT_EQ(works().txTestFlags, 0);
}

TEST_F(KeysTune, WithoutAReceiveCoaxTheTestStartsAtOnce) {
    works().screenState = kScreenManual;
    works().ampStat0 = 0;
    shortPress(6);
    EXPECT_EQ(works().txTestFlags, kTxTestFlagRequest | kTxTestFlagStart);
    EXPECT_TRUE(queued().empty());
}

// Leaving manual tuning for the save screen stops a running test altogether, so that the
// transceiver's antenna is followed again and its transmissions start searches again.
TEST_F(KeysTune, LeavingForTheSaveScreenStopsTheTest) {
    works().screenState = kScreenManual;
    works().ampStat0 = kAmpStat0CoaxRxTx;
    works().NumBanco = 4;
    works().antenna = 2;
    shortPress(6);
    works().txTestFlags.fetch_or(kTxTestFlagAntennaDone);

    shortPress(1);
    EXPECT_EQ(works().screenState, kScreenSave);
    EXPECT_EQ(works().saveBank, 4);
    EXPECT_EQ(works().saveAnt, 2);
    EXPECT_EQ(works().txTestFlags, kTxTestFlagRequest);
    EXPECT_EQ(GetKeyLabel(kScreenManual, 10), "StartTX");
}

}  // namespace
