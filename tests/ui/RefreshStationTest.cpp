// The refresh thread in a station with both links live: the simulated transceiver's frequency
// reaches the amplifier's wire, the band box and the plot; the amplifier's forward power moves
// the needle; a silent amplifier is reported again after each hold-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "amp/Linear.h"
#include "bands/Bands.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "display/DisplayFixture.h"
#include "display/TTF.h"
#include "faults/Faults.h"
#include "links/Serial.h"
#include "links/TrxBench.h"
#include "sim/amp/AmpController.h"
#include "sim/trx/TrxController.h"
#include "ui/Menu.h"
#include "ui/Meters.h"
#include "ui/Refresh.h"

namespace {

// Both links and the refresh thread live on a virtual screen, against the simulated amplifier
// and transceiver. The peers outlive the station, whose threads are joined when it goes.
class LiveStation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        InitFaultTable(works());
        LoadStationFonts(works());
        InitTabAntenna(works(), 0);
        InitMenuVesk(works());
        station.fill(station.fb().back, 0, 0, 0);
        works().setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
        works().setup->setText(setup_pos::SerPort, 13, "/dev/ttyUSB1");
        works().setup->set(setup_pos::SerialLink, '1');
        works().setup->set(setup_pos::EnableTime, '1');
        works().ModeWorkIdx = 1;
        works().workView = 1;
        works().refreshUsec = 10000;
        works().running = 1;
        ASSERT_TRUE(amplifier.open());
        ASSERT_TRUE(trx.open());
        station.attachPeer(amplifier.devicePath(), "/dev/ttyAMA0");
        station.attachPeer(trx.devicePath(), "/dev/ttyUSB1");
        trx.setStreaming(true);
        trx.setFrequency(14'074'000);
    }
    void start() {
        ASSERT_TRUE(amplifier.start());
        ASSERT_TRUE(trx.start());
        station.threads().attach(works());
        station.threads().start([&] { Linear(works()); });
        station.threads().start([&] { Serial(works()); });
        station.threads().start([&] { timer(works()); });
    }
    Works& works() { return station.works(); }
    const Framebuffer& fb() { return station.fb(); }
    size_t at(int x, int y) { return y * fb().lineSize + x * fb().pixelSize; }
    bool shownIs(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t* p = fb().screen + at(x, y);
        return p[0] == b && p[1] == g && p[2] == r;
    }
    // Pixels of a rectangle where the shown frame differs from the engine's own drawing on the
    // frame's background.
    int differFromEngine(const std::function<void()>& draw, int x1, int y1, int x2, int y2) {
        fbSetBack(works().fb);
        draw();
        const std::vector<uint8_t> expected = station.drawCopy();
        int differ = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                for (int c = 0; c < 3; ++c)
                    if (fb().screen[at(x, y) + c] != expected[at(x, y) + c]) ++differ;
        return differ;
    }

    AmpController amplifier;
    TrxController trx;
    DisplayStation station{TestStation::Time::kSystem};
};

TEST_F(LiveStation, ATransceiverBandChangeGoesOutAndShowsItsBand) {
    start();
    ASSERT_TRUE(waitFor([&] { return works().lastFreq == 14'074'000; }));

    trx.setFrequency(7'074'000);
    const auto sentFrequency = [&] {
        const auto sent = amplifier.commands();
        return std::find(sent.begin(), sent.end(), "FA00007074000;") != sent.end();
    };
    EXPECT_TRUE(waitFor(sentFrequency));
    EXPECT_EQ(works().lastFreq, 7'074'000);

    station.threads().stop();
    EXPECT_EQ(differFromEngine([&] { putString(8, 275, 298, "Band:40m", 0, 200, 255, works().fb); },
                               266, 279, 399, 302),
              0);
}

TEST_F(LiveStation, ThePlotsFrequencyTextFollowsTheTransceiver) {
    works().workView = 4;
    start();
    trx.setFrequency(7'074'000);
    ASSERT_TRUE(waitFor([&] { return works().lastFreq == 7'074'000; }));
    // A few more passes, so that the shown frame was drawn after the change.
    const uint64_t shown = station.screen().changes();
    ASSERT_TRUE(waitFor([&] { return station.screen().changes() >= shown + 3; }));
    station.threads().stop();

    // The text lies over the spectrum's trace: compare the pixels that the text covers fully.
    const int x = (works().bound_right - works().bound_left) / 2 + works().bound_left - 75;
    const int y = works().b_top - works().r_y / 2;
    fbSetBack(works().fb);
    putString(4, x, y, "7.074MHz", 250, 150, 0, works().fb);
    const std::vector<uint8_t> text = station.drawCopy();
    int covered = 0, missing = 0;
    for (int row = y - 20; row <= y + 5; ++row)
        for (int col = x; col <= x + 120; ++col) {
            const uint8_t* p = text.data() + at(col, row);
            if (p[0] != 0 || p[1] != 150 || p[2] != 250) continue;
            ++covered;
            if (!shownIs(col, row, 250, 150, 0)) ++missing;
        }
    EXPECT_GT(covered, 50);
    EXPECT_EQ(missing, 0);
}

TEST_F(LiveStation, TheLeftNeedleFollowsTheAmplifiersForwardPower) {
    start();
    ASSERT_TRUE(waitFor([&] { return works().lastFreq == 14'074'000; }));
    amplifier.transmit(20);  // tens of watts out, in standby as in operation
    ASSERT_TRUE(waitFor([&] { return works().fwd > 10; }));
    const float steady = works().fwd;
    ASSERT_TRUE(waitFor(
        [&] { return works().needleFwd == MeterAngle(works().fwd, number_ofStep_meter_FWD); }));
    station.threads().stop();

    const float forward = works().fwd;
    EXPECT_FLOAT_EQ(forward, steady);  // a steady carrier reads steady
    EXPECT_FLOAT_EQ(works().needleFwd, MeterAngle(forward, number_ofStep_meter_FWD));
    const NeedleTip tip = NeedleTipOf(kMeterLeftX, works().needleFwd);
    EXPECT_TRUE(shownIs(static_cast<int>(tip.x), static_cast<int>(tip.y), 255, 0, 0));
    const NeedleTip rest = NeedleTipOf(kMeterLeftX, MeterAngle(0, number_ofStep_meter_FWD));
    EXPECT_FALSE(shownIs(static_cast<int>(rest.x), static_cast<int>(rest.y), 255, 0, 0));
}

TEST_F(LiveStation, ASilentAmplifierRaisesItsFaultAgainAfterTheHoldOff) {
    works().faultMute = 0;  // faults are armed
    start();
    ASSERT_TRUE(waitFor([&] { return works().lastFreq == 14'074'000; }));
    amplifier.goSilent(true);
    const auto raised = [&] { return ExistError(works(), kFaultComm) == 1; };
    // The link gives a command up after its retries, some seconds each time.
    ASSERT_TRUE(waitFor(raised, 20000));
    DeleteErrore(works(), kFaultComm);  // the operator clears it; the amplifier stays silent
    EXPECT_TRUE(waitFor(raised, 20000));
}

TEST(RefreshStation, ASilentTransceiverRaisesItsFaultAgainAfterTheHoldOff) {
    TrxBench bench(TrxBench::Time::kVirtual);
    Works& works = bench.works();
    works.faultMute = 0;  // faults are armed
    works.setup->set(setup_pos::EnableTime, '1');
    works.refreshUsec = 10000;
    ASSERT_TRUE(bench.startSerial());
    const std::string line = "---------------------------------------TIMEOUT serial 1\n";
    ASSERT_TRUE(waitFor([&] { return ExistError(works, kFaultTrxLink) == 1; }));
    DeleteErrore(works, kFaultTrxLink);  // the operator clears it; the line stays silent
    bench.threads().start([&] { timer(works); });
    // The link raises the fault, then writes its line: wait for both.
    EXPECT_TRUE(waitFor([&] {
        return ExistError(works, kFaultTrxLink) == 1 && bench.progressCount(line) >= 2;
    })) << "timeout lines: "
        << bench.progressCount(line);
}

}  // namespace
