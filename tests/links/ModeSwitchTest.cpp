/*
 * Switches the interface mode and checks which link thread runs: mode 1 the transceiver link, mode
 * 2 the CAT poll, mode 0 neither. SetModeWorkIDX reads ModeWorkIdx, so the index is always written
 * first. The second case takes a link through a missing cable, a retry and a final cancel, while
 * the unit itself keeps running.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bands/Bands.h"
#include "core/LinkRetry.h"
#include "core/Threads.h"
#include "links/TrxBench.h"

namespace {

TEST(ModeSwitch, InterfaceModeStartsAndEndsTheLinks) {
    TrxBench bench;
    Works& works = bench.works();
    // Both links are switched off in the setup, so a thread seen later was started by the mode
    // change.
    works.setup->set(setup_pos::SerialLink, '0');
    works.setup->set(setup_pos::CatSerialPoll, '0');
    ASSERT_TRUE(bench.trx().start());
    ASSERT_TRUE(bench.ft817().start());
    bench.trx().setFrequency(10'120'000);
    bench.trx().setStreaming(true);
    bench.ft817().setFrequency(28'400'000);

    works.ModeWorkIdx = 1;  // the transceiver link
    SetModeWorkIDX(works);
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 10'120'000; }));
    EXPECT_TRUE(thrSer.alive());
    EXPECT_FALSE(thrCatSer.alive());

    works.ModeWorkIdx = 2;  // the CAT poll
    SetModeWorkIDX(works);
    ASSERT_TRUE(waitFor([&] { return works.catFreq == 28'400'000; }));
    // The old link ends on its own thread, some time after SetModeWorkIDX returns, so its end has
    // to be waited for.
    ASSERT_TRUE(waitFor([] { return !thrSer.alive(); }));
    EXPECT_TRUE(bench.log().hasProgress("---------------------------------------Serial EXIT 30\n"));

    works.ModeWorkIdx = 0;
    SetModeWorkIDX(works);
    ASSERT_TRUE(waitFor([] { return !thrCatSer.alive(); }));
}

// Each link whose cable is missing when its mode is chosen fails with its own code; the unit
// runs on, and once the cable is in, Retry starts that very link.
TEST(ModeSwitch, LinkWithoutItsCableWaitsForRetryAndTheUnitRunsOn) {
    const struct {
        int mode;
        const char* device;
        int32_t failCode;
        // A reference to the global thread object, so alive() reports the state at the moment it
        // is asked.
        StationThread& thread;
    } cases[] = {{1, "/dev/ttyUSB1", fail_code::Serial, thrSer},
                 {2, "/dev/ttyUSB2", fail_code::CatSerial, thrCatSer}};
    for (const auto& c : cases) {
        TrxBench bench;
        Works& works = bench.works();
        works.setup->set(setup_pos::SerialLink, '0');
        works.setup->set(setup_pos::CatSerialPoll, '0');
        ASSERT_TRUE(bench.trx().start());
        ASSERT_TRUE(bench.ft817().start());
        bench.trx().setFrequency(10'120'000);
        bench.trx().setStreaming(true);
        bench.ft817().setFrequency(28'400'000);
        const std::string line = bench.root() + c.device;
        // The device is a symbolic link; its target must be read before the link is removed, or it
        // could not be plugged in again below.
        const std::filesystem::path peer = std::filesystem::read_symlink(line);
        std::filesystem::remove(line);  // unplugged

        works.ModeWorkIdx = c.mode;
        SetModeWorkIDX(works);
        ASSERT_TRUE(waitFor([&] { return works.failCode == c.failCode; })) << c.mode;
        // The failed thread must have ended before the retry, or the check for a live thread
        // further down could be met by the old one.
        ASSERT_TRUE(waitFor([&] { return !c.thread.alive(); }));
        EXPECT_NE(works.running.load(), 0);

        std::filesystem::create_symlink(peer, line);  // plugged in
        RetryFailedLink(works);
        EXPECT_EQ(works.failCode.load(), fail_code::Handled);
        ASSERT_TRUE(waitFor([&] {
            return c.mode == 1 ? bench.params().freqActive == 10'120'000
                               : works.catFreq == 28'400'000;
        })) << c.mode;
        EXPECT_TRUE(c.thread.alive());

        // The link is in fact running; the code is set by hand because CancelFailedLink uses it to
        // know which link to end.
        works.failCode = c.failCode;  // failed once more: the operator gives the link up
        CancelFailedLink(works);
        ASSERT_TRUE(waitFor([&] { return !c.thread.alive(); })) << c.mode;
        EXPECT_NE(works.running.load(), 0);
    }
}

}  // namespace
