// The keys of the operating screen and the steps every key event takes first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "KeysFixture.h"
#include "amp/AmpState.h"
#include "faults/Faults.h"
#include "ui/PanelState.h"

namespace {

using KeysMain = KeysFixture;

// Gives key events straight to DecodeTasto through the fixture's shortPress and longPress and
// reads the outcome from the shared Works state, the log and the amplifier command queue. A lit
// saver, a listed fault or an open status page can use up a key before its normal action, so the
// tests set those states first and then check that bank, antenna and view stayed put. Taking the
// queued commands also empties the queue, which lets loops check one press at a time. The last
// test presses from a second thread while the drawing lock is held.
TEST_F(KeysMain, AHeldKey1OpensTheMemoryTableAndATapChangesTheBank) {
    works().NumBanco = 1;
    works().ModeWorkIdx = 0;

    shortPress(1);
    EXPECT_EQ(works().screenState, kScreenMain);
    EXPECT_EQ(works().NumBanco, 2);
    EXPECT_EQ(works().viewFlags, 0);
    // The new bank must also reach the setup file, not just the state in memory.
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("NumBanco: 2\n"), std::string::npos);

    // The hold starts from bank 2 and has to leave it there: opening the table must not count as a
    // tap as well.
    longPress(1);
    EXPECT_EQ(works().screenState, kScreenBank);
    EXPECT_EQ(works().NumBanco, 2);
    EXPECT_EQ(works().viewFlags, kViewFlagMemoryTable);
    EXPECT_EQ(works().imageName.get(), "statusB");
    EXPECT_EQ(GetKeyLabel(kScreenBank, 3), "Generic");
}

// With the table flag already set on the operating screen, the same long press that would open the
// table closes it. The bank stays at 1 and the picture goes back to that of the view, img3 for
// view 2.
TEST_F(KeysMain, Key1ClosesAMemoryTablePageLeftOnTheOperatingScreen) {
    works().workView = 2;
    works().viewFlags = kViewFlagMemoryTable;
    works().NumBanco = 1;
    longPress(1);
    EXPECT_EQ(works().viewFlags, 0);
    EXPECT_EQ(works().screenState, kScreenMain);
    EXPECT_EQ(works().NumBanco, 1);
    EXPECT_EQ(works().imageName.get(), "img3");
}

TEST_F(KeysMain, AnyKeyWhileTheSaverIsOnOnlyWakesTheScreen) {
    for (int key = 1; key <= 6; ++key) {
        for (bool held : {false, true}) {
            SCOPED_TRACE(testing::Message() << "key " << key << (held ? " held" : " tapped"));
            works().saverOn = 1;
            works().workView = 1;
            works().NumBanco = 1;
            works().lastKeyTime = 0;
            station.log().clear();
            // Time moves on before the press and lastKeyTime was put to 0, so a match below shows
            // that this very press stamped it.
            station.clock().advanceUs(1'000'000);

            EXPECT_EQ(held ? longPress(key) : shortPress(key), 0);
            EXPECT_EQ(works().saverOn, 0);
            EXPECT_EQ(works().lastKeyTime, station.clock().wallTime());
            EXPECT_EQ(works().imageName.get(), "img1");
            EXPECT_TRUE(station.log().hasProgress("----------> DISATTIVO SAVE SCREEN\n"));
            EXPECT_EQ(works().screenState, kScreenMain);
            EXPECT_EQ(works().viewFlags, 0);
            EXPECT_EQ(works().workView, 1);
            EXPECT_EQ(works().NumBanco, 1);
            EXPECT_EQ(works().antenna, 0);
            EXPECT_TRUE(queued().empty());
        }
    }
}

// A held key 1 would otherwise open the memory table. With a fault in the list it ends earlier,
// and the hint set here beforehand is cleared on the way.
TEST_F(KeysMain, Key1WithAFaultListedHandlesTheFaultOnly) {
    works().NumBanco = 1;
    AddErrore(works(), kFaultComm);
    works().hintFlags = kHintFlagSecondFunction;
    EXPECT_EQ(longPress(1), 0);
    EXPECT_EQ(works().screenState, kScreenMain);
    EXPECT_EQ(works().viewFlags, 0);
    EXPECT_EQ(works().NumBanco, 1);
    EXPECT_EQ(works().hintFlags, 0);
    EXPECT_TRUE(saidOnStandardError("ERRORI!!"));
}

// Key 2 steps attSel 0..3 (attenuator) and 4 (standby); a transmitting amplifier skips
// standby, and in standby it refuses the key with fault 17.
TEST_F(KeysMain, TheAttenuatorKeyStepsThroughStandbyUnlessTransmitting) {
    struct Case {
        bool transmitting;
        uint8_t standby;
        uint8_t attSel;
        uint8_t expectSel;
        uint8_t expectAttenuator;
        std::vector<int32_t> expectCommands;
        bool fault17;
    };
    // In the second row attSel goes from 3 to 4, which queues standby and leaves Attenuator at 9.
    // In the third, 4 wraps to 0 and the amplifier gets the attenuator command first, then
    // operate. In the fourth, the transmitting amplifier goes from 3 straight to 0.
    const Case cases[] = {
        {false, 0, 1, 2, 2, {kCmdAttenuator}, false},
        {false, 0, 3, 4, 9, {kCmdStandby}, false},
        {false, 1, 4, 0, 0, {kCmdAttenuator, kCmdOperate}, false},
        {true, 0, 3, 0, 0, {kCmdAttenuator}, false},
        {true, 1, 4, 5, 9, {}, true},
        {true, 1, 5, 6, 9, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tx " << c.transmitting << " standby " << +c.standby
                                        << " attSel " << +c.attSel);
        // The fault would otherwise stay listed from an earlier row and be taken for this row's
        // result.
        DeleteErrore(works(), kFaultCmdNotAvailable);
        works().ampStat1 = c.transmitting ? kAmpStat1Transmit : 0;
        works().byPassAmpl = c.standby;
        works().attSel = c.attSel;
        works().Attenuator = 9;  // untouched unless a step is chosen
        // The result is dropped on purpose: the call empties the queue, so the check below sees
        // this press's commands alone.
        queued();
        shortPress(2);
        EXPECT_EQ(works().attSel, c.expectSel);
        EXPECT_EQ(works().Attenuator, c.expectAttenuator);
        EXPECT_EQ(queued(), c.expectCommands);
        EXPECT_EQ(ExistError(works(), kFaultCmdNotAvailable), c.fault17 ? 1 : 0);
    }
}

// From attSel 1 a tap would go on to 2 and queue a command. The queue is not emptied first, so the
// check also relies on SetUp leaving nothing in it.
TEST_F(KeysMain, AHeldAttenuatorKeyDoesNothing) {
    works().attSel = 1;
    longPress(2);
    EXPECT_EQ(works().attSel, 1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(KeysMain, WhileTheStatusPageIsShownKeys2To6OnlyCloseIt) {
    for (int key = 2; key <= 6; ++key) {
        SCOPED_TRACE(key);
        // Set again in each round, because the press before has cleared it.
        works().viewFlags = kViewFlagStatus;
        works().workView = 3;
        works().antenna = 1;
        works().attSel = 0;
        queued();
        shortPress(key);
        EXPECT_EQ(works().viewFlags, 0);
        EXPECT_EQ(works().screenState, kScreenMain);
        EXPECT_EQ(works().antenna, 1);
        EXPECT_EQ(works().attSel, 0);
        EXPECT_EQ(works().workView, 3);
        EXPECT_TRUE(queued().empty());
    }
}

TEST_F(KeysMain, TheAntennaKeyCyclesThreeAntennasAndTellsTheAmplifier) {
    // The antenna starts at 0, so three taps give 1, 2 and back to 0. The queue is emptied in each
    // round, which makes it one command per tap.
    const int expected[] = {1, 2, 0};
    for (int antenna : expected) {
        shortPress(3);
        EXPECT_EQ(works().antenna, antenna);
        EXPECT_EQ(queued(), std::vector<int32_t>{kCmdAntenna});
    }
}

TEST_F(KeysMain, Keys4And5OpenTheTuneScreenAndTheMenu) {
    shortPress(4);
    EXPECT_EQ(works().screenState, kScreenTune);
    // Put back by hand, so that key 5 is tried from the operating screen as well.
    works().screenState = kScreenMain;
    shortPress(5);
    EXPECT_EQ(works().screenState, kScreenMenu);
}

TEST_F(KeysMain, Key6CyclesTheViewsAndAHeldOneShowsTheStatusPage) {
    // View 5 is the last: the taps go from 4 to 5, wrap to 1 rather than 0, and then reach 2.
    works().workView = 4;
    // A needle away from zero makes its reset by the view change visible.
    works().needleFwd = 0.5f;
    const int views[] = {5, 1, 2};
    for (int view : views) {
        shortPress(6);
        EXPECT_EQ(works().workView, view);
    }
    EXPECT_EQ(works().needleFwd, 0.0f);
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "type to 2\n"));

    longPress(6);
    EXPECT_EQ(works().viewFlags, kViewFlagStatus);
    EXPECT_EQ(works().imageName.get(), "status");
    EXPECT_EQ(works().workView, 2);
}

// A key that changes the screen's picture waits for the frame being drawn, so that no frame
// is drawn half on the old picture and half on the new one.
TEST_F(KeysMain, APictureChangeWaitsForTheFrameBeingDrawn) {
    for (int key : {1, 6}) {
        SCOPED_TRACE(key);
        works().viewFlags = 0;
        works().imageName.set("img1");
        std::atomic<bool> done{false};
        // Locked before the thread starts, so the press is certain to find the frame in progress.
        // The press needs its own thread, since here it would wait for a lock this thread holds.
        std::unique_lock frame(works().drawMut);
        station.threads().start([&] {
            longPress(key);
            done = true;
        });
        // Real time, not the virtual clock: it gives the press a chance to go wrong. A slow
        // machine cannot make the two checks after it fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(done);
        EXPECT_EQ(works().imageName.get(), "img1");
        frame.unlock();
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        EXPECT_EQ(works().imageName.get(), key == 1 ? "statusB" : "status");
        // Key 1 has opened the bank screen, and key 6 must be tried on the operating screen. The
        // view flags are cleared at the top of the loop for the same reason.
        works().screenState = kScreenMain;
    }
}

}  // namespace
