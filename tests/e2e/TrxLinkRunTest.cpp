// The transceiver run of the simulator, seen from inside the unit: the unit's serial link
// against the simulator's transceiver, driven by the simulator's own timed script, and judged
// by the unit's parameter record rather than by what the simulated transceiver says it did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/TrxBench.h"
#include "sim/trx/TrxScript.h"

namespace {

TrxScriptStep step(const std::string& text) {
    TrxScriptStep parsed;
    EXPECT_TRUE(ParseTrxScriptStep(text, parsed)) << text;
    return parsed;
}

TEST(TrxLinkRun, TheUnitsParameterRecordReachesTheNewFrequencyAfterGarbage) {
    TrxBench bench;
    bench.trx().setStreaming(true);  // as the simulator runs it
    bench.trx().setFrequency(14'074'000);
    ASSERT_TRUE(bench.startSerial());
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 14'074'000; }));

    const size_t garbageMark = bench.trx().framesSent();
    TrxScriptRunner script(
        {step("0.3:garbage=3000"), step("1:freq=7074000")},
        [&bench](const TrxScriptStep& s) { ApplyTrxScriptStep(bench.trx(), s); });
    // Garbage goes out before the next frame; the unit holds its record through it.
    ASSERT_TRUE(
        waitFor([&] { return static_cast<size_t>(bench.trx().framesSent()) > garbageMark + 3; }));
    EXPECT_EQ(bench.params().freqActive, 14'074'000);
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 7'074'000; }))
        << bench.params().freqActive;
    const TrxParams record = bench.params();
    EXPECT_EQ(record.freqA, 7'074'000);
    EXPECT_EQ(bench.progressCount("---------------------------------------TIMEOUT serial 1\n"), 0);
    for (const auto& line : bench.log().progressTexts())
        EXPECT_EQ(line.find("3SERIAL : ERROR"), std::string::npos) << line;
    bench.stop();
}

// The transceiver's "AN" request (byte 11 bit 5), which the unit's refresh sends on to the
// amplifier and which with the amplifier's input-power trip raises the "PWR IN" fault.
TEST(TrxLinkRun, TheScriptedAnRequestReachesTheUnitsRecordAndGoesAgain) {
    TrxBench bench;
    bench.trx().setStreaming(true);
    ASSERT_TRUE(bench.startSerial());
    ASSERT_TRUE(waitFor([&] { return bench.params().freqActive == 14'200'000; }));
    EXPECT_EQ(bench.params().s11b5, 0);
    const int32_t squelch = bench.params().squelch;
    {
        TrxScriptRunner script({step("0.2:an=1")}, [&bench](const TrxScriptStep& s) {
            ApplyTrxScriptStep(bench.trx(), s);
        });
        ASSERT_TRUE(waitFor([&] { return bench.params().s11b5 == 1; }));
    }
    EXPECT_EQ(bench.params().squelch, squelch);  // the bit shares its byte with the squelch
    TrxScriptRunner script({step("0.1:an=0")}, [&bench](const TrxScriptStep& s) {
        ApplyTrxScriptStep(bench.trx(), s);
    });
    ASSERT_TRUE(waitFor([&] { return bench.params().s11b5 == 0; }));
    bench.stop();
}

}  // namespace
