// The refresh thread in a station with both links live: the simulated transceiver's frequency
// reaches the amplifier's wire and the band box through the refresh alone.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "ui/Refresh.h"

namespace {

TEST(RefreshStation, ATransceiverBandChangeGoesOutAndShowsItsBand) {
    // The peers outlive the station, whose threads are joined when it goes.
    AmpController amplifier;
    TrxController trx;
    DisplayStation station(TestStation::Time::kSystem);
    Works& works = station.works();
    ASSERT_TRUE(station.openScreen());
    InitFaultTable(works);
    LoadStationFonts(works);
    InitTabAntenna(works, 0);
    InitMenuVesk(works);
    station.fill(station.fb().back, 0, 0, 0);
    works.setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
    works.setup->setText(setup_pos::SerPort, 13, "/dev/ttyUSB1");
    works.setup->set(setup_pos::SerialLink, '1');
    works.setup->set(setup_pos::EnableTime, '1');
    works.ModeWorkIdx = 1;
    works.workView = 1;
    works.refreshUsec = 10000;
    works.running = 1;

    ASSERT_TRUE(amplifier.open());
    ASSERT_TRUE(trx.open());
    station.attachPeer(amplifier.devicePath(), "/dev/ttyAMA0");
    station.attachPeer(trx.devicePath(), "/dev/ttyUSB1");
    trx.setStreaming(true);
    trx.setFrequency(14'074'000);
    ASSERT_TRUE(amplifier.start());
    ASSERT_TRUE(trx.start());
    station.threads().attach(works);
    station.threads().start([&] { Linear(works); });
    station.threads().start([&] { Serial(works); });
    station.threads().start([&] { timer(works); });
    ASSERT_TRUE(waitFor([&] { return works.lastFreq == 14'074'000; }));

    trx.setFrequency(7'074'000);
    const auto sentFrequency = [&] {
        const auto sent = amplifier.commands();
        return std::find(sent.begin(), sent.end(), "FA00007074000;") != sent.end();
    };
    EXPECT_TRUE(waitFor(sentFrequency));
    EXPECT_EQ(works.lastFreq, 7'074'000);

    // The band box of the shown frame against the engine's own text on the same background.
    station.threads().stop();
    fbSetBack(works.fb);
    putString(8, 275, 298, "Band:40m", 0, 200, 255, works.fb);
    const std::vector<uint8_t> expected = station.drawCopy();
    const Framebuffer& fb = station.fb();
    int differ = 0;
    for (int y = 279; y <= 302; ++y)
        for (int x = 266; x <= 399; ++x) {
            const size_t at = y * fb.lineSize + x * fb.pixelSize;
            for (int c = 0; c < 3; ++c)
                if (fb.screen[at + c] != expected[at + c]) ++differ;
        }
    EXPECT_EQ(differ, 0);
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
    })) << "timeout lines: " << bench.progressCount(line);
}

}  // namespace
