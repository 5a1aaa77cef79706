// The refresh pass driven one pass at a time on a virtual clock and a virtual screen.
#include "ui/Refresh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "amp/Linear.h"
#include "core/CommandQueue.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "ui/Meters.h"
#include "ui/PanelState.h"
#include "ScreenFixture.h"

namespace {

class Refresh : public ScreenFixture {
  protected:
    // The pause of 10000 us is the 10 ms that a pass returns, and the step in which the hold-off
    // test below counts its time.
    void SetUp() override {
        ScreenFixture::SetUp();
        works().running = 1;
        works().refreshUsec = 10000;
        works().workView = 1;
        works().ModeWorkIdx = 2;
        RefreshStart(works());
    }
    // Takes the commands out of the queue until none is left. A call whose result is dropped
    // therefore just clears the queue for the next check.
    std::vector<int32_t> queued() {
        std::vector<int32_t> all;
        int32_t command = 0;
        while (TakeCmdLinear(works(), command))
            all.push_back(command);
        return all;
    }
    int32_t pass() { return RefreshPass(works()); }
    // Copies the visible memory, not the draw picture that reference() returns, so a check on it
    // also proves that the pass brought its drawing to the screen.
    std::vector<uint8_t> shown() {
        const Framebuffer& fb = *works().fb;
        return {fb.screen, fb.screen + fb.memSize};
    }
};

TEST_F(Refresh, AFrequencyInAnotherBandRunsTheSelectionAndShowsTheBand) {
    works().catFreq = 14070000;
    pass();
    // Drops what the first selection queued, or the emptiness check after the second pass would
    // see those commands.
    queued();
    EXPECT_EQ(works().lastFreq, 14070000);

    pass();  // same frequency: no selection pass
    EXPECT_TRUE(queued().empty());

    works().catFreq = 7100000;
    pass();
    const std::vector<int32_t> sent = queued();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), kCmdFrequency);
    EXPECT_EQ(works().lastFreq, 7100000);
    const auto expected = reference([&] { put(8, 275, 298, "Band:40m", 0, 200, 255); });
    EXPECT_EQ(differences(shown(), expected, 266, 279, 399, 302), 0);

    works().bandRow = -1;  // a reloaded table asks for the pass at the same frequency
    pass();
    EXPECT_FALSE(queued().empty());
}

TEST_F(Refresh, TheLeftNeedleStandsAtTheReadingsAngle) {
    struct Case {
        float fwd;
        float value;  // where the needle must point
    };
    const Case cases[] = {{30, 30}, {150, 60}};  // the 60 W model stops at its full scale
    for (const Case& c : cases) {
        works().fwd = c.fwd;
        pass();
        EXPECT_FLOAT_EQ(works().needleFwd, MeterAngle(c.value, number_ofStep_meter_FWD));
        // The cast cuts the tip to a whole pixel, and a rectangle of one pixel makes count()
        // answer 1 for red and 0 for anything else.
        const NeedleTip tip = NeedleTipOf(kMeterLeftX, works().needleFwd);
        const int x = static_cast<int>(tip.x), y = static_cast<int>(tip.y);
        EXPECT_EQ(count(shown(), x, y, x, y, 255, 0, 0), 1) << c.fwd;
    }
    // The last case left the needle at full scale, so red at the zero tip would mean a needle that
    // ignores the reading or an old one not erased.
    const NeedleTip zero = NeedleTipOf(kMeterLeftX, MeterAngle(0, number_ofStep_meter_FWD));
    const int x = static_cast<int>(zero.x), y = static_cast<int>(zero.y);
    EXPECT_EQ(count(shown(), x, y, x, y, 255, 0, 0), 0);  // not where a silent reading points
}

TEST_F(Refresh, CommFaultIsRaisedAgainOnceTheHoldOffRanOut) {
    InitFaultTable(works());
    works().faultMute = 0;
    works().retryCount = 3;
    GestRetrayCMD(works());
    ASSERT_EQ(ExistError(works(), kFaultComm), 1);
    const int32_t hold = works().serTimeoutHold;
    ASSERT_GT(hold, 0);
    // With the first fault removed, the checks below can tell a newly raised fault from the old
    // one.
    DeleteErrore(works(), kFaultComm);

    int32_t elapsed = 0;
    // Stops with 1 to 10 ms of the hold-off left. A hold of 100 ends the loop at 90, a hold of 95
    // ends it at 90 too, with 5 left.
    while (elapsed + 10 < hold) {
        const int32_t e = pass();
        RefreshTimers(works(), e);
        elapsed += e;
    }
    EXPECT_GT(works().serTimeoutHold, 0);
    // The count is set to 3 again before each call, so that the hold-off alone decides whether the
    // fault is raised.
    works().retryCount = 3;
    GestRetrayCMD(works());  // still held off
    EXPECT_EQ(ExistError(works(), kFaultComm), 0);

    // The first call uses up the rest of at most 10 ms, the second goes past it to show the floor.
    RefreshTimers(works(), 10);
    RefreshTimers(works(), 10);
    EXPECT_EQ(works().serTimeoutHold, 0);  // floored, never below 0
    works().retryCount = 3;
    GestRetrayCMD(works());
    EXPECT_EQ(ExistError(works(), kFaultComm), 1);
}

TEST_F(Refresh, APassLastsItsPauseOnTheClock) {
    EXPECT_EQ(pass(), 10);
}

TEST_F(Refresh, ScreenSaverAfterTheWholeMinutesWithoutAKey) {
    const std::pair<int, int> cases[] = {{0, 5}, {4, 60}};
    for (const auto& [idx, minutes] : cases) {
        works().SaveScreenIdx = static_cast<uint8_t>(idx);
        works().saverOn = 0;
        works().lastKeyTime = works().sys.clock->wallTime();
        // One second short of the limit: 299 s for 5 minutes, 3599 s for 60. The LL factor is
        // needed because 3599 s is 3,599,000,000 us, more than a 32-bit int holds.
        station.clock().advanceUs((minutes * 60 - 1) * 1'000'000LL);
        pass();
        EXPECT_EQ(works().saverOn, 0) << idx;
        station.clock().advanceUs(1'000'000);
        pass();
        EXPECT_EQ(works().saverOn, 1) << idx;
        EXPECT_EQ(works().imageName.get(), "start");
    }
}

TEST_F(Refresh, FailureScreenUntilTheFailureIsHandled) {
    works().failCode = fail_code::Serial;
    works().failMsg.set("Serial");
    pass();
    EXPECT_EQ(works().screenState, 5);
    EXPECT_EQ(works().imageName.get(), "start");
    // Handled lasts for one pass, which goes back to screen state 0 and clears the code as well.
    works().failCode = fail_code::Handled;
    pass();
    EXPECT_EQ(works().screenState, 0);
    EXPECT_EQ(works().failCode, 0);
}

TEST_F(Refresh, ThreadEndsWhenTheStationStops) {
    works().setup->set(setup_pos::EnableTime, '1');
    // Set before the thread starts, so that lastFreq taking this value proves a pass has run on
    // the thread before it is stopped.
    works().catFreq = 7100000;
    station.threads().attach(works());
    station.threads().start([&] { timer(works()); });
    EXPECT_TRUE(waitFor([&] { return works().lastFreq == 7100000; }));
    station.threads().stop();
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "Timer thread started"));
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "Timer operations end\n"));
}

}  // namespace
