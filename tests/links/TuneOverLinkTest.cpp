// The automatic tuning end to end in interface mode 1: the tune key asks the transceiver for
// its tuning carrier over the serial link, the carrier drives the simulated amplifier, the
// search runs on the amplifier link's status replies, and its end sends the transceiver back
// to receive. The refresh thread's part (copying the transmit state, the coordination rules)
// is carried out here once per pass.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "amp/Linear.h"
#include "links/TrxBench.h"
#include "sim/amp/AmpController.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

TEST(TuneOverLink, TuneKeyCarrierSearchAndBackToReceive) {
    TrxBench bench;
    Works& works = bench.works();
    AmpController amp;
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
    works.ampCalls.TuneTask = TuneTask;
    works.ampCalls.LoadTuneFromMEM = LoadTuneFromMEM;
    works.ampCalls.WaitSemaforoTuneval = WaitSemaforoTuneval;
    works.ampCalls.StopSemaforoTuneval = StopSemaforoTuneval;
    ASSERT_TRUE(amp.start());
    std::thread linear([&works] { Linear(works); });
    ASSERT_TRUE(bench.startSerial());

    // The refresh passes: the record's transmit state, then the coordination rules.
    std::atomic<bool> refreshing{true};
    std::thread refresh([&] {
        while (refreshing) {
            TrxParams trx{};
            getParameters(trx, works);
            works.trxTx = trx.tx;
            GestTuneTrx(works);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    ASSERT_TRUE(TrxBench::waitFor([&] { return bench.params().freqActive == 14'070'000; }));
    GoTune(works);  // the tune key
    EXPECT_EQ(works.tuneState.load(), 1);
    ASSERT_TRUE(TrxBench::waitFor([&] { return bench.params().tx == 1; }));
    EXPECT_TRUE(amp.model().transmitting());
    ASSERT_TRUE(TrxBench::waitFor([&] { return works.tuneState == 0; }, 60000));
    ASSERT_TRUE(TrxBench::waitFor([&] { return bench.params().tx == 0; }));
    const uint8_t busy =
        kTuneFlagAuto | kTuneFlagToRx | kTuneFlagSettle | kTuneFlagKeyed | kTuneFlagCarrier;
    ASSERT_TRUE(TrxBench::waitFor([&] { return (works.tuneFlags & busy) == 0; }));
    EXPECT_FALSE(amp.model().transmitting());
    const auto commands = bench.trx().commands();
    EXPECT_EQ(commands, (std::vector<std::string>{"TU120;", "TX2;", "RX;"}));
    // The search read the antenna through the carrier: a real SWR, not the empty reading.
    EXPECT_GT(tuneParam.swr, kTuneNoCarrierSwr);
    EXPECT_LT(tuneParam.swr, 3.0f);
    EXPECT_GT(tuneParam.fwd, 0.0f);

    refreshing = false;
    refresh.join();
    bench.stop();
    works.running = 0;
    linear.join();
    amp.stop();
}

}  // namespace
