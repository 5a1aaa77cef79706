/*
 * Feeds transceiver parameter and spectrum bytes straight to the storing functions, without a
 * serial port or a link thread, and checks what they leave in the shared record and in the plot
 * values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "links/Serial.h"
#include "links/TrxParams.h"
#include "sim/trx/TrxFrames.h"
#include "support/TestStation.h"

namespace {

TEST(SerialParams, FirstFrameOfTheProcessClearsTheRecordOnce) {
    TestStation station;
    Works& works = station.works();
    works.trxParams->nr = 99;  // left over: not from a frame
    TrxRadio radio;
    radio.freqA = 3'573'000;
    radio.nr = 4;
    const auto body = TrxParameterBody(radio, 0);
    storeParameters(works, static_cast<int>(body.size()), body.data());
    TrxParams copy{};
    getParameters(copy, works);
    EXPECT_EQ(copy.freqActive, 3'573'000);
    EXPECT_EQ(copy.nr, 4);
    EXPECT_EQ(copy.freqPrev, 0);

    radio.freqA = 3'574'000;
    radio.nr = 0;
    const auto next = TrxParameterBody(radio, 0);
    // The second frame carries the active frequency of the first one over: freqPrev goes from 0 to
    // 3573000.
    storeParameters(works, static_cast<int>(next.size()), next.data());
    getParameters(copy, works);
    EXPECT_EQ(copy.freqPrev, 3'573'000);
    EXPECT_EQ(copy.nr, -4);
}

TEST(SerialParams, StoreFftReplacesThePlotValues) {
    TestStation station;
    Works& works = station.works();
    std::vector<uint8_t> bytes(1024, 192 - 100);
    // Byte 85 lands in spectrum[0] and byte 938 in spectrum[853]; each value is the byte less 192,
    // so 152 gives -40 and 92 gives -100.
    bytes[85] = 192 - 40;
    storeFFT(works, 1024, bytes.data());
    EXPECT_FLOAT_EQ(works.plotData->spectrum[0], -40.0f);
    EXPECT_FLOAT_EQ(works.plotData->spectrum[853], -100.0f);
    // Of these 86 bytes only the last reaches the plot. The next point reads as a byte of 0, hence
    // -192, and does not keep the -100 of the call before.
    storeFFT(works, 86, bytes.data());
    EXPECT_FLOAT_EQ(works.plotData->spectrum[0], -40.0f);
    EXPECT_FLOAT_EQ(works.plotData->spectrum[1], -192.0f);
}

TEST(SerialParams, RecordWithoutItsLockIsLeftAlone) {
    TestStation station;
    Works& works = station.works();
    works.serMut = nullptr;
    const auto body = TrxParameterBody(TrxRadio{}, 0);
    storeParameters(works, static_cast<int>(body.size()), body.data());
    EXPECT_EQ(works.trxParams->freqActive, 0);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "serMut mutex cannot be locked"));
}

}  // namespace
