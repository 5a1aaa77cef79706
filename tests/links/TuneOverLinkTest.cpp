// The automatic tuning end to end in interface mode 1: the tune key asks the transceiver for
// its tuning carrier over the serial link, the carrier drives the simulated amplifier, the
// search runs on the amplifier link's status replies, and its end sends the transceiver back
// to receive. The refresh thread's part (copying the transmit state, the coordination rules)
// is carried out here once per pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "amp/Linear.h"
#include "links/TrxBench.h"
#include "sim/amp/AmpController.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

TEST(TuneOverLink, TuneKeyCarrierSearchAndBackToReceive) {
    // The transceiver drives the amplifier until the bench has stopped: the amplifier goes last.
    AmpController amp;
    TrxBench bench;
    Works& works = bench.works();
    ASSERT_TRUE(amp.open());
    std::filesystem::create_symlink(amp.devicePath(), bench.root() + "/dev/ttyAMA0");
    works.setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
    amp.withModel([](AmpModel& m) {
        m.tunerLoad = true;
        m.standby = false;
        m.frequency = 14'070'000;
    });
    bench.trx().onDrive([&amp](float watts) { amp.transmit(watts); });
    bench.trx().setFrequency(14'070'000);
    bench.trx().setIntervals(20, 50);
    bench.trx().setStreaming(true);

    works.running = 1;
    works.faultMute = 0;
    works.ModeWorkIdx = 1;
    works.NumBanco = 1;
    works.antenna = 0;
    works.freq = 14'070'000;
    works.tuneFlags = kTuneFlagEnabled;
    ASSERT_TRUE(amp.start());
    bench.threads().start([&works] { Linear(works); });
    ASSERT_TRUE(bench.startSerial());

    // The refresh passes: the record's transmit state, then the coordination rules.
    bench.threads().start([&] {
        while (works.running != 0) {
            TrxParams trx{};
            getParameters(trx, works);
            works.trxTx = trx.tx;
            GestTuneTrx(works);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 14'070'000; }));
    GoTune(works);  // the tune key
    EXPECT_EQ(works.tuneState.load(), 1);
    ASSERT_TRUE(waitFor([&] { return bench.params().tx == 1; }));
    EXPECT_TRUE(amp.model().transmitting());
    ASSERT_TRUE(waitFor([&] { return works.tuneState == 0; }, 60000));
    ASSERT_TRUE(waitFor([&] { return bench.params().tx == 0; }));
    const uint8_t busy =
        kTuneFlagAuto | kTuneFlagToRx | kTuneFlagSettle | kTuneFlagKeyed | kTuneFlagCarrier;
    ASSERT_TRUE(waitFor([&] { return (works.tuneFlags & busy) == 0; }));
    EXPECT_FALSE(amp.model().transmitting());
    const auto commands = bench.trx().commands();
    EXPECT_EQ(commands, (std::vector<std::string>{"TU120;", "TX2;", "RX;"}));
    // The search read the antenna through the carrier: a real SWR, not the empty reading.
    EXPECT_GT(tuneParam.swr, kTuneNoCarrierSwr);
    EXPECT_LT(tuneParam.swr, 3.0f);
    EXPECT_GT(tuneParam.fwd, 0.0f);
}

}  // namespace
