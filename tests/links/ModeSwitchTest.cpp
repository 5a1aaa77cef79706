#include <gtest/gtest.h>

#include "bands/Bands.h"
#include "core/StationEntries.h"
#include "core/Threads.h"
#include "links/TrxBench.h"

namespace {

TEST(ModeSwitch, InterfaceModeStartsAndEndsTheLinks) {
    TrxBench bench;
    Works& works = bench.works();
    works.entries = StationEntries();
    works.setup->set(setup_pos::SerialLink, '0');
    works.setup->set(setup_pos::CatSerialPoll, '0');
    ASSERT_TRUE(bench.trx().start());
    ASSERT_TRUE(bench.ft817().start());
    bench.trx().setFrequency(10'120'000);
    bench.trx().setStreaming(true);
    bench.ft817().setFrequency(28'400'000);

    works.ModeWorkIdx = 1;  // the transceiver link
    SetModeWorkIDX(works);
    ASSERT_TRUE(TrxBench::waitFor([&] { return bench.params().freqActive == 10'120'000; }));
    EXPECT_TRUE(thrSer.alive());
    EXPECT_FALSE(thrCatSer.alive());

    works.ModeWorkIdx = 2;  // the CAT poll
    SetModeWorkIDX(works);
    ASSERT_TRUE(TrxBench::waitFor([&] { return works.catFreq == 28'400'000; }));
    ASSERT_TRUE(TrxBench::waitFor([] { return !thrSer.alive(); }));
    EXPECT_TRUE(bench.log().hasProgress("---------------------------------------Serial EXIT 30\n"));

    works.ModeWorkIdx = 0;
    SetModeWorkIDX(works);
    ASSERT_TRUE(TrxBench::waitFor([] { return !thrCatSer.alive(); }));
    thrSer.join();
    thrCatSer.join();
}

}  // namespace
