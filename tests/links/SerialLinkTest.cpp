#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "links/TrxBench.h"
#include "links/TrxParams.h"
#include "sim/trx/TrxFrames.h"

namespace {

std::vector<uint8_t> parameterFrame(int32_t hz, int vfo = 0, int vfoSel = 0) {
    TrxRadio radio;
    radio.vfoSel = vfoSel;
    (vfo == 0 ? radio.freqA : radio.freqB) = hz;
    return TrxFrame(1, TrxParameterBody(radio, vfo));
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(SerialLink, ResynchronisesOnAStreamThatStartsMidFrame) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    const auto cut = parameterFrame(3'500'000);
    const std::vector<uint8_t> tail(cut.begin() + 14, cut.end());  // no type byte in it
    bench.trx().sendRaw(join({tail, parameterFrame(14'074'000)}));
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 14'074'000; }));
    EXPECT_EQ(bench.params().freqPrev, 0);  // exactly one frame decoded
}

TEST(SerialLink, TypeAndMarkerDisagreeingSkipsTheBody) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    auto wrong = parameterFrame(3'500'000);
    wrong[1] = '0';  // parameter type with the spectrum marker
    auto notAFrame = parameterFrame(5'000'000);
    notAFrame[0] = 7;  // a type that is no frame at all
    bench.trx().sendRaw(
        join({parameterFrame(7'000'000), wrong, notAFrame, parameterFrame(10'100'000)}));
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 10'100'000; }));
    EXPECT_EQ(bench.params().freqPrev, 7'000'000);
    EXPECT_TRUE(bench.log().hasSystem(kLogError, "Error3"));
}

TEST(SerialLink, OverlongLengthIsCutAndReported) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    // Length 0x0FA0 = 4000: the body read takes 1999 bytes, then the link hunts again.
    std::vector<uint8_t> frame = {1, '1', 0x30, 0x3A, 0x3F, 0x30};
    frame.insert(frame.end(), 1999, 0x80);
    bench.trx().sendRaw(join({frame, parameterFrame(21'200'000)}));
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 21'200'000; }));
    EXPECT_TRUE(
        bench.log().hasProgress("----------> 3SERIAL : ERROR dataLength 4000   0FA0!!!!!!\n"));
}

std::atomic<int> forwardedCount{-1};
void recordSpectrum(Works&, const uint8_t*, int count) {
    forwardedCount = count;
}

TEST(SerialLink, SpectrumOfTheLinkIsForwardedWithoutItsHead) {
    TrxBench bench;
    // The remote link's sender is replaced by one that records what it is given.
    bench.works().linkCalls.sendWebSockSerSpectrFrame = recordSpectrum;
    forwardedCount = -1;
    ASSERT_TRUE(bench.startSerial());
    bench.trx().sendRaw(TrxFrame(0, TrxSpectrumBody(1, false)));
    ASSERT_TRUE(waitFor([] { return forwardedCount.load() >= 0; }));
    EXPECT_EQ(forwardedCount.load(), 854);
}

TEST(SerialLink, SilenceRaisesTheFaultOncePerHoldOffAndTheLinkRecovers) {
    TrxBench bench(TrxBench::Time::kVirtual);
    bench.works().faultMute = 0;  // faults are armed
    ASSERT_TRUE(bench.startSerial());
    const std::string line = "---------------------------------------TIMEOUT serial 1\n";
    ASSERT_TRUE(waitFor([&] { return bench.progressCount(line) == 1; }));
    EXPECT_EQ(ExistError(bench.works(), kFaultTrxLink), 1);
    // Nobody counts the hold-off down here: however long the silence, no second report.
    const int64_t since = bench.virtualClock()->monotonicMs();
    ASSERT_TRUE(waitFor([&] { return bench.virtualClock()->monotonicMs() - since > 10'000; }));
    EXPECT_EQ(bench.progressCount(line), 1);
    bench.works().serTimeoutHold = 0;  // the hold-off has run out
    ASSERT_TRUE(waitFor([&] { return bench.progressCount(line) == 2; }));

    bench.trx().sendRaw(parameterFrame(18'100'000));
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 18'100'000; }));
}

TEST(SerialLink, BodyThatStopsHalfWayReportsAndCompletesWhenTheRestComes) {
    TrxBench bench(TrxBench::Time::kVirtual);
    ASSERT_TRUE(bench.startSerial());
    const auto frame = parameterFrame(24'900'000);
    bench.trx().sendRaw(std::vector<uint8_t>(frame.begin(), frame.begin() + 20));
    const std::string line = "---------------------------------------TIMEOUT serial 3\n";
    // The silence before the frame may hold the fault back; each time the hold-off has run
    // out the waiting body read reports again.
    ASSERT_TRUE(waitFor([&] {
        bench.works().serTimeoutHold = 0;
        return bench.progressCount(line) >= 1;
    }));
    bench.trx().sendRaw(std::vector<uint8_t>(frame.begin() + 20, frame.end()));
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 24'900'000; }));
}

TEST(SerialLink, WaitingBodyLetsTheThreadEndWhenItsFlagDrops) {
    TrxBench bench(TrxBench::Time::kVirtual);
    ASSERT_TRUE(bench.startSerial());
    const auto frame = parameterFrame(24'900'000);
    bench.trx().sendRaw(std::vector<uint8_t>(frame.begin(), frame.begin() + 20));
    ASSERT_TRUE(waitFor([&] {
        bench.works().serTimeoutHold = 0;
        return bench.log().hasProgress("---------------------------------------TIMEOUT serial 3\n");
    }));
    bench.stop();  // returns only once the thread has ended
    EXPECT_TRUE(bench.log().hasProgress("---------------------------------------Serial EXIT 30\n"));
}

TEST(SerialLink, TunerCommandsGoOutAfterAFrame) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    works.tuneFlags = kTuneFlagToRx | kTuneFlagCarrier | kTuneFlagEnabled;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(bench.trx().commands().empty());  // the link only talks after a frame

    bench.trx().sendRaw(parameterFrame(14'000'000));
    ASSERT_TRUE(waitFor([&] { return bench.trx().commands().size() == 3; }));
    EXPECT_EQ(bench.trx().commands(), (std::vector<std::string>{"RX;", "TU120;", "TX2;"}));
    // The link moves the flags on once its write returns, which may be after the peer has read.
    EXPECT_TRUE(waitFor([&] {
        return works.tuneFlags == (kTuneFlagSettle | kTuneFlagCarrierAsked | kTuneFlagEnabled);
    })) << "tuneFlags 0x"
        << std::hex << works.tuneFlags.load();
    EXPECT_TRUE(bench.log().hasProgress("SENT ZIB RX;! (0x25)\n"));
}

// At the stop the link runs on for the end of a search: its "RX;" goes out on a line that
// has fallen silent, and only that, and the link ends once the stop lets it go.
TEST(SerialLink, AtTheStopTheEndOfASearchGoesOutWithoutAFrame) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    works.linksHeldForStop = 1;
    works.running = 0;
    works.txTestFlags = kTxTestFlagRequest | kTxTestFlagStart;  // a transmit test never starts
    works.tuneFlags = kTuneFlagToRx | kTuneFlagEnabled;
    ASSERT_TRUE(waitFor([&] { return !bench.trx().commands().empty(); }));
    EXPECT_TRUE(waitFor([&] { return works.tuneFlags == (kTuneFlagSettle | kTuneFlagEnabled); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(bench.trx().commands(), (std::vector<std::string>{"RX;"}));
    works.linksHeldForStop = 0;
    EXPECT_TRUE(waitFor([&] {
        return bench.log().hasProgress("---------------------------------------Serial EXIT 31\n");
    }));
}

TEST(SerialLink, TransmitTestRequests) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    // Two frames: once the second is decoded, the first one's commands have gone out.
    int32_t hz = 1'000'000;
    auto twoFrames = [&] {
        bench.trx().sendRaw(join({parameterFrame(hz), parameterFrame(hz + 10)}));
        const int32_t last = hz + 10;
        hz += 1000;
        return waitFor([&] { return bench.params().freqActive == last; });
    };

    works.txTestFlags = kTxTestFlagRequest;  // stop
    ASSERT_TRUE(twoFrames());
    ASSERT_TRUE(waitFor([&] { return !bench.trx().commands().empty(); }));
    EXPECT_EQ(bench.trx().commands(), std::vector<std::string>{"RX;"});
    EXPECT_EQ(works.txTestHold.load(), 30);
    EXPECT_EQ(works.txTestFlags.load(), 0);

    // Start while the bypass handshake runs.
    works.txTestFlags = kTxTestFlagRequest | kTxTestFlagStart | kTxTestFlagAntennaSwitch;
    ASSERT_TRUE(twoFrames());
    EXPECT_EQ(bench.trx().commands().size(), 1u);
    EXPECT_EQ(works.txTestFlags.load(),
              kTxTestFlagRequest | kTxTestFlagStart | kTxTestFlagAntennaSwitch);
    works.txTestFlags.fetch_or(kTxTestFlagAntennaDone);  // the amplifier answered
    ASSERT_TRUE(twoFrames());
    ASSERT_TRUE(waitFor([&] { return bench.trx().commands().size() == 3; }));
    EXPECT_EQ(bench.trx().commands()[1], "TU120;");
    EXPECT_EQ(works.txTestFlags.load(),
              kTxTestFlagStart | kTxTestFlagAntennaSwitch | kTxTestFlagAntennaDone);
}

// A missing transceiver cable ends the link alone: the unit keeps running and protecting the
// amplifier, the operator sees fault 8 and the retry screen.
TEST(SerialLink, PortThatCannotBeOpenedOffersARestartAndKeepsTheUnitRunning) {
    TrxBench bench;
    bench.works().faultMute = 0;  // faults are armed
    bench.works().setup->setText(setup_pos::SerPort, 13, "/dev/ttyUSB9");
    ASSERT_TRUE(bench.startSerial(false));
    ASSERT_TRUE(waitFor([&] { return bench.works().failCode == fail_code::Serial; }));
    bench.stop();
    EXPECT_NE(bench.works().running.load(), 0);
    EXPECT_TRUE(bench.log().hasSystem(kLogError, "Unable to open device /dev/ttyUSB9"));
    EXPECT_TRUE(bench.log().hasProgress("Serial: Unable to open device /dev/ttyUSB9\n"));
    EXPECT_EQ(bench.works().failMsg.get(), "Serial: Unable to open device /dev/ttyUSB9\n");
    EXPECT_EQ(ExistError(bench.works(), kFaultTrxLink), 1);
    EXPECT_EQ(bench.works().serFD.load(), -1);
}

}  // namespace

namespace {

TEST(SerialLink, TuningCarrierKeysTheTransceiverAndRxEndsIt) {
    TrxBench bench;
    std::atomic<float> drive{-1};
    bench.trx().onDrive([&drive](float watts) { drive = watts; });
    bench.trx().setIntervals(20, 50);
    bench.trx().setStreaming(true);
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 14'200'000; }));

    works.tuneFlags.fetch_or(kTuneFlagCarrier);
    ASSERT_TRUE(waitFor([&] { return bench.params().tx == 1; }));
    EXPECT_GT(drive.load(), 0.0f);
    EXPECT_EQ(works.tuneFlags.load() & (kTuneFlagCarrier | kTuneFlagCarrierAsked),
              kTuneFlagCarrierAsked);

    works.tuneFlags.fetch_or(kTuneFlagToRx);
    ASSERT_TRUE(waitFor([&] { return bench.params().tx == 0; }));
    EXPECT_EQ(drive.load(), 0.0f);
    EXPECT_EQ(works.tuneFlags.load() & (kTuneFlagToRx | kTuneFlagSettle), kTuneFlagSettle);
}

}  // namespace
