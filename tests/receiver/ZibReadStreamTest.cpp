/*
 * Exercises the running stream: how often a spectrum is made, which settings act while it runs,
 * how failed transfers are counted, and what levels and positions the peer receives. Queued
 * deliveries decide how each bulk transfer comes back, and SentSpectra collects what the stream
 * sends. The emulator's counters tell a test when the handlers have finished, so that checks for
 * missing spectra are not made too early. Tests that look at the fault or EnableFFT of a live
 * stream do so before stopping it, because the stop changes both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "faults/Faults.h"
#include "links/Spectrum.h"
#include "links/TrxParams.h"
#include "receiver/ReceiverBench.h"
#include "remote/Messages.h"

namespace {

// Matches the beginning only, for lines that carry more text after the part a test knows.
bool hasLineStarting(CapturedLog& log, int level, const std::string& start) {
    for (const CapturedLog::Line& line : log.systemLines())
        if (line.level == level && line.text.rfind(start, 0) == 0) return true;
    return false;
}

// Divide: a spectrum every Divide-th completed transfer; 0 stops them after the first.
struct DivideCase {
    int divide;
    int transfers;
    size_t spectra;
};

class ZibReadDivide : public testing::TestWithParam<DivideCase> {};

TEST_P(ZibReadDivide, TransformsEveryDivideThTransfer) {
    ReceiverBench bench(ZibModel());
    bench.works().Divide = GetParam().divide;
    bench.receiver().queue(Delivery::kSamples, GetParam().transfers);
    bench.start();
    // This count rises when the emulator hands a transfer back, which can be before the stream has
    // handled it; hence the second wait.
    ASSERT_TRUE(waitFor([&] { return bench.receiver().delivered() == GetParam().transfers; }));
    // The last transfer's handler has run once its transfer is back in flight.
    ASSERT_TRUE(waitFor([&] { return bench.receiver().pendingBulk() == 4; }));
    bench.stop();
    EXPECT_EQ(bench.sent().count(), GetParam().spectra);
}

// The first transfer is always transformed: with a Divide of 3, transfers 1, 4 and 7 give spectra,
// so 6 transfers make 2, while 7 and 9 both make 3. A negative Divide acts like 0.
INSTANTIATE_TEST_SUITE_P(Cases, ZibReadDivide,
                         testing::Values(DivideCase{1, 6, 6}, DivideCase{3, 9, 3},
                                         DivideCase{3, 6, 2}, DivideCase{3, 7, 3},
                                         DivideCase{0, 6, 1}, DivideCase{-2, 6, 1}));

// The peer stops the spectra with a Divide of 0 and later asks for every second one: they come
// back on the same stream.
TEST(ZibReadStream, AValidDivideAfterAStopBringsTheSpectraBack) {
    ReceiverBench bench(ZibModel());
    int transfers = 0;
    const auto deliver = [&](int count) {
        // The emulator's count runs on over the whole test, so the target adds up: 2, then 6, then
        // 11.
        transfers += count;
        bench.receiver().queue(Delivery::kSamples, count);
        // A failed ASSERT leaves only this lambda; the ASSERT_NO_FATAL_FAILURE around each call is
        // what ends the test.
        ASSERT_TRUE(waitFor([&] { return bench.receiver().delivered() == transfers; }));
        ASSERT_TRUE(waitFor([&] { return bench.receiver().pendingBulk() == 4; }));
    };
    const auto setDivide = [&](const char* command) {
        // Goes through the remote command's own path. It is called between deliveries, with all
        // four transfers held, so no transfer completes while Divide changes.
        bench.works().statusCmd.set(command);
        dispStat(bench.works());
    };
    bench.start();
    ASSERT_NO_FATAL_FAILURE(deliver(2));  // Divide 1: both
    EXPECT_EQ(bench.sent().count(), 2u);
    setDivide("ORVOFD0");
    ASSERT_NO_FATAL_FAILURE(deliver(4));  // the countdown's last one, then none
    EXPECT_EQ(bench.sent().count(), 3u);
    setDivide("ORVOFD2");
    ASSERT_EQ(bench.works().Divide, 2);
    ASSERT_NO_FATAL_FAILURE(deliver(5));  // every second one from here: the 2nd and the 4th
    EXPECT_EQ(bench.sent().count(), 5u);
    bench.stop();
}

TEST(ZibReadStream, SwitchingEnable1600RebuildsTheTablesAndSends1706Bytes) {
    ReceiverBench bench(ZibModel());
    // The tables are read only while no stream runs.
    const int rebuilds = ZibSpectrum().rebuilds();
    bench.receiver().queue(Delivery::kSamples);
    bench.start();
    // The switch below has to wait for this spectrum, or the first one could already be made at
    // the larger size.
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 1; }));
    bench.works().setup->set(setup_pos::Enable1600, '1');
    bench.receiver().queue(Delivery::kSamples);
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 2; }));
    bench.stop();
    const auto spectra = bench.sent().all();
    EXPECT_EQ(spectra[0].size(), 854u);
    EXPECT_EQ(spectra[1].size(), 1706u);
    // The tables outlive a bench, so the count depends on what ran before: one rebuild if they
    // were already at 2,048 points, two if not.
    EXPECT_GE(ZibSpectrum().rebuilds(), rebuilds + 1);
    EXPECT_EQ(ZibSpectrum().points(), 4096);
}

TEST(ZibReadStream, TheTransceiverLinkAsSourceKeepsTransfersGoingWithoutSpectra) {
    ReceiverBench bench(ZibModel());
    // Has to follow the bench's construction, which sets SpectrumSource to '1'.
    bench.works().statusCmd.set("ZADERO00");  // the remote command
    dispStat(bench.works());
    ASSERT_EQ(bench.works().setup->at(setup_pos::SpectrumSource), '0');
    bench.receiver().queue(Delivery::kSamples, 5);
    bench.start();
    // Four first submissions and five repeats. Waiting for the repeats shows that the stream has
    // dealt with all five, so a spectrum would have been recorded by the stop.
    ASSERT_TRUE(waitFor([&] { return bench.receiver().submitted() == 9; }));
    bench.stop();
    EXPECT_EQ(bench.receiver().delivered(), 5);
    EXPECT_EQ(bench.sent().count(), 0u);
}

TEST(ZibReadStream, NoPeerLoggedInNoSpectrum) {
    ReceiverBench bench(ZibModel());
    bench.works().wsConnected = 0;
    bench.receiver().queue(Delivery::kSamples, 3);
    bench.start();
    // Four first submissions and three repeats.
    ASSERT_TRUE(waitFor([&] { return bench.receiver().submitted() == 7; }));
    bench.stop();
    EXPECT_EQ(bench.sent().count(), 0u);
}

TEST(ZibReadStream, TenFailedTransfersAndASuccessKeepTheStream) {
    ReceiverBench bench(ZibModel());
    // Ten in a row is the most the stream bears; the next test adds one more.
    bench.receiver().queue(Delivery::kStall, 10);
    bench.receiver().queue(Delivery::kSamples);
    bench.start();
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return bench.receiver().pendingBulk() == 4; }));
    // The success has set the counter back from 10 to 0; without that, the next failure would end
    // the stream.
    EXPECT_EQ(ZibReadNow().err_counter, 0);
    EXPECT_TRUE(thrFFT.alive());
    // Checked before the stop, which clears EnableFFT and raises the fault itself.
    EXPECT_EQ(bench.works().setup->at(setup_pos::EnableFFT), '1');
    EXPECT_EQ(ExistError(bench.works(), kFaultRemoteUsb), 0);
    EXPECT_TRUE(bench.log().hasSystem(kLogInfo, "CB result: Stalled 0\n"));
    EXPECT_FALSE(hasLineStarting(bench.log(), kLogError, "libusb_err_counter"));
    bench.stop();
}

TEST(ZibReadStream, ElevenFailedTransfersInARowEndItWithFault5) {
    ReceiverBench bench(ZibModel());
    // The four transfers share one counter: four failures come from the first submissions and
    // seven from repeats.
    bench.receiver().queue(Delivery::kStall, 11);
    bench.start();
    ASSERT_TRUE(bench.ended());
    EXPECT_TRUE(hasLineStarting(bench.log(), kLogError, "libusb_err_counter (11), ZIBRead:"));
    EXPECT_EQ(bench.sent().count(), 0u);
    EXPECT_EQ(ExistError(bench.works(), kFaultRemoteUsb), 1);
    EXPECT_EQ(bench.works().setup->at(setup_pos::EnableFFT), '0');
    EXPECT_EQ(bench.receiver().releases(), 1);
}

TEST(ZibReadStream, ATimedOutTransferIsCountedAndSentAgain) {
    ReceiverBench bench(ZibModel());
    // The first transfer takes this delivery and stays held until its own time-out; the other
    // three take the samples.
    bench.receiver().queue(Delivery::kHold);
    bench.receiver().queue(Delivery::kSamples, 3);
    bench.start();
    ASSERT_TRUE(
        waitFor([&] { return bench.log().hasSystem(kLogInfo, "CB result: Timedout 0\n"); }));
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 3; }));
    bench.stop();
    EXPECT_EQ(ExistError(bench.works(), kFaultRemoteUsb), 1);  // the stop's own
}

TEST(ZibReadStream, AVanishedReceiverEndsTheStream) {
    ReceiverBench bench(ZibModel());
    // One such delivery is enough: sending the transfer again fails with -4, libusb's code for a
    // missing device, and that ends the stream without counting to eleven.
    bench.receiver().queue(Delivery::kNoDevice);
    bench.start();
    ASSERT_TRUE(bench.ended());
    EXPECT_TRUE(bench.log().hasSystem(kLogInfo, "CB result: Nodevice 0\n"));
    EXPECT_TRUE(
        hasLineStarting(bench.log(), kLogError, "libusb_submit_transfer failed (-4)  ZIBRead:"));
    EXPECT_EQ(ExistError(bench.works(), kFaultRemoteUsb), 1);
    EXPECT_EQ(bench.works().setup->at(setup_pos::EnableFFT), '0');
}

// The level factor: 21.4 dB less the global offset, plus the LP offset while the
// transceiver's LP filter is in.
struct StreamLevelCase {
    float globalOffset, lpOffset;
    // Any value but 0 in the cases below counts as the filter being in.
    int lp;
    double db;
};

class ZibReadLevel : public testing::TestWithParam<StreamLevelCase> {};

TEST_P(ZibReadLevel, ScalesTheSamples) {
    ReceiverModel model = ZibModel();
    model.offsets[0] = GetParam().globalOffset;
    model.offsets[1] = GetParam().lpOffset;
    ReceiverBench bench(model);
    TrxParams params{};
    params.lp = GetParam().lp;
    // The stream reads params through this pointer, so it has to stay alive until the stop has
    // joined the thread.
    bench.works().trxParams = &params;
    bench.receiver().setSignal({{400, 0.5}}, 0.0);
    bench.receiver().queue(Delivery::kSamples);
    bench.start();
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 1; }));
    bench.stop();
    // params is destroyed before bench, so the pointer is cleared first.
    bench.works().trxParams = nullptr;
    // The factor is a ratio of amplitudes: 10 dB gives about 3.162.
    EXPECT_NEAR(ZibReadNow().recalc, std::pow(10.0, GetParam().db / 20), 1e-5);
    // The tone's level follows: full-scale share 0.5 through the window's gain, plus the factor.
    const double level = 20 * std::log10(0.5 * 2 * 0.35875) + GetParam().db;
    const auto spectrum = bench.sent().all()[0];
    // The expected level starts at 20 * log10(0.35875), about -8.9 dB, where the 2 comes from
    // dividing the sum by half the points. With a factor of 0 dB the byte is 184, so the peak
    // reads -8.
    const int peak = *std::max_element(spectrum.begin(), spectrum.end()) - 192;
    EXPECT_NEAR(peak, level, 1.0);
}

// The third case gives 21.4 - 11.4 = 10 and ignores the LP offset of 6, as lp is 0. The fourth
// gives 21.4 - 31.4 - 4 = -14.
INSTANTIATE_TEST_SUITE_P(Cases, ZibReadLevel,
                         testing::Values(StreamLevelCase{21.4f, 3.0f, 0, 0.0},
                                         StreamLevelCase{21.4f, 3.0f, 1, 3.0},
                                         StreamLevelCase{11.4f, 6.0f, 0, 10.0},
                                         StreamLevelCase{31.4f, -4.0f, 2, -14.0}));

// Tones at known offsets from the centre appear at the plot points they belong to.
TEST(ZibReadStream, TonesLandAtTheirBins) {
    ReceiverBench bench(ZibModel());
    bench.receiver().setSignal({{400, 0.5}, {-800, 0.05}}, 1e-4);
    bench.receiver().queue(Delivery::kSamples);
    bench.start();
    ASSERT_TRUE(waitFor([&] { return bench.sent().count() == 1; }));
    bench.stop();
    const auto spectrum = bench.sent().all()[0];
    // 2,048 points: a tone at 4,096-point bin b is at bin b/2, stored at b/2 + 1024, sent as
    // the (position - 170)/2-th byte.
    const auto at = [](int bin) { return ((bin / 2 + 2048) % 2048 + 1024) % 2048 / 2 - 85; };
    // Bin 400 becomes 200, is stored at 1224 and sent as byte 612 - 85 = 527. For -800 the steps
    // are -400, 624 and byte 227, and the centre is byte 427.
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), at(400));
    const int weak = spectrum[at(-800)];
    // The model's global offset of 21.4 makes the level factor 0 dB, so the weak tone is expected
    // at about -28.9 dB.
    EXPECT_NEAR(weak - 192, 20 * std::log10(0.05 * 2 * 0.35875), 1.0);
    // Away from both tones only the floor is left.
    EXPECT_LT(spectrum[at(0)], weak - 30);
}

}  // namespace
