/*
 * Runs the CAT poll thread against a simulated FT-817 and watches the frequency it stores in
 * Works. The cases cover a good answer, an undecodable one, silence, a port that does not open and
 * the end of the thread. The poll runs on its own thread, so results are awaited with waitFor.
 */
#include <gtest/gtest.h>

#include "links/CatSerial.h"
#include "links/TrxBench.h"

namespace {

TEST(CatSerial, PollFollowsTheFrequencyKeepsItOnABadNibbleAndRecoversAfterSilence) {
    TrxBench bench;
    Works& works = bench.works();
    bench.ft817().setFrequency(14'234'560);
    ASSERT_TRUE(bench.startCatPoll());
    ASSERT_TRUE(waitFor([&] { return works.catFreq == 14'234'560; }));
    EXPECT_TRUE(bench.log().hasSystem(kLogInfo, "Init CATSerial Port /dev/ttyUSB2"));

    // The bad nibble goes in before the new frequency; the other way round, 7 MHz could be decoded
    // before the fault takes effect.
    bench.ft817().setBadNibble(true);
    bench.ft817().setFrequency(7'000'000);
    const std::string rejected = "CAT FT817 freq not decoded :  00 70 3a 00 01\n";
    ASSERT_TRUE(waitFor([&] { return bench.log().hasProgress(rejected); }));
    EXPECT_EQ(works.catFreq.load(), 14'234'560);

    // Silence comes before the nibble is repaired, so no good answer can slip in ahead of the
    // timeout.
    bench.ft817().setSilent(true);
    bench.ft817().setBadNibble(false);
    ASSERT_TRUE(waitFor(
        [&] { return bench.log().hasProgress("<<<<<<<<<<<<<<<<<<<<TIMEOUT SERIAL CAT!!!!\n"); }));
    bench.ft817().setSilent(false);
    ASSERT_TRUE(waitFor([&] { return works.catFreq == 7'000'000; }));
}

TEST(CatSerial, PortThatCannotBeOpenedOffersARestart) {
    TrxBench bench;
    bench.works().setup->setText(setup_pos::CatSerialPort, 13, "/dev/ttyUSB7");
    ASSERT_TRUE(bench.startCatPoll());
    ASSERT_TRUE(waitFor([&] { return bench.works().failCode == fail_code::CatSerial; }));
    EXPECT_EQ(bench.works().failMsg.get(), "CAT: Unable to open device /dev/ttyUSB7");
    EXPECT_NE(bench.works().running.load(), 0);
}

TEST(CatSerial, EndsWhenItsFlagDrops) {
    TrxBench bench;
    ASSERT_TRUE(bench.startCatPoll());
    ASSERT_TRUE(waitFor([&] { return bench.ft817().answers() > 2; }));
    bench.stop();  // returns only once the thread has ended
    const int answers = bench.ft817().answers();
    // Leaves time for further polls, which would raise the answer count if the thread were still
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(bench.ft817().answers(), answers);
}

}  // namespace
