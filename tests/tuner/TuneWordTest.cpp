/*
 * Checks the tuner word, in which capacitor step, coil step and network mode share one integer,
 * and the lock that guards it. The setters each rewrite their own bits of tuneVal, the decoders
 * read them back, and ReadTnePar spreads the word over the separate fields. The last tests take
 * the lock from two threads, with the station stopped, and through the link's own step. Whoever
 * waits for the lock must look at the result, because a wait that ends with the station has not
 * taken it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "amp/Linear.h"
#include "amp/LinearCommands.h"
#include "platform/SerialPort.h"
#include "support/TestStation.h"
#include "tuner/TuneMemory.h"

namespace {

class TuneWord : public ::testing::Test {
  protected:
    TestStation station;
    // Bound to the station above, so station has to stay declared first.
    Works& works = station.works();
};

TEST_F(TuneWord, StepsGoToTheirOwnBitsAndLeaveTheOthers) {
    // Every coil bit is set beforehand, so a capacitor bit written in the wrong place or a coil
    // bit lost would show.
    works.tuneVal = kTuneModeLC | kTuneMaskL;
    SetC(works, 5);
    // Step 5 is 4 + 1, so two bits are set, 0x8000 and 0x10. The steps are scattered over the
    // word, not stored as a plain number.
    EXPECT_EQ(works.tuneVal.load(), kTuneModeLC | kTuneMaskL | 0x8010u);

    works.tuneVal = kTuneModeCL | kTuneMaskC;
    SetI(works, 5);
    EXPECT_EQ(works.tuneVal.load(), kTuneModeCL | kTuneMaskC | 0x22u);

    SetC(works, 0);  // clears every capacitor bit, keeps L and mode
    EXPECT_EQ(works.tuneVal.load(), kTuneModeCL | 0x22u);
}

TEST_F(TuneWord, EveryStepDecodesBackAndBitNineIsNotRead) {
    // Strides of 7 and 11 keep the run short, 74 by 47 pairs, and still reach C 511.
    for (int c = 0; c < 512; c += 7) {
        for (int l = 0; l < 512; l += 11) {
            works.tuneVal = kTuneModeLC;
            SetC(works, c);
            SetI(works, l);
            ASSERT_EQ(DecodeCapacitaFromTuneval(works.tuneVal), c);
            ASSERT_EQ(DecodeInduttanzaFromTuneval(works.tuneVal), l);
            ASSERT_EQ(DecodeModoFromTuneval(works, works.tuneVal), 2);
        }
    }
    works.tuneVal = 0;
    // 515 is 512 + 3. The 512 lands in bit 22, which the decoder ignores, so the step reads back
    // as 3 and a step above 511 is not told from a lower one.
    SetC(works, 512 + 3);
    EXPECT_EQ(works.tuneVal.load() & (1u << 22), 1u << 22);
    EXPECT_EQ(DecodeCapacitaFromTuneval(works.tuneVal), 3);
}

TEST_F(TuneWord, TwoModeBitsDecodeAsNoModeAndReadBackAsBypass) {
    works.tuneVal = kTuneModeCL | kTuneModeBypass;
    SetC(works, 17);
    EXPECT_EQ(DecodeModoFromTuneval(works, works.tuneVal), 0);
    // The line shows the mode bits alone: the capacitor bits of step 17 are not in 0x810000.
    EXPECT_TRUE(station.log().hasProgress("DecodeModoFromTuneval -> tune: 0x810000 \n"));

    // Reading the parameters also repairs the word itself: an undecodable mode becomes bypass, and
    // C is kept.
    ReadTnePar(works);
    EXPECT_EQ(works.tuneVal.load() & kTuneModeMask, kTuneModeBypass);
    EXPECT_EQ(works.byPassATU, 1);
    EXPECT_EQ(works.tuneMode, 3);
    EXPECT_EQ(works.tuneC, 17);
}

TEST_F(TuneWord, ModesZeroAndThreeBypassAndFourChangesOnlyTheNumber) {
    struct Case {
        int mode;
        uint32_t bits;
        int bypass;
    };
    for (const Case& c : {Case{1, kTuneModeCL, 0}, Case{2, kTuneModeLC, 0},
                          Case{3, kTuneModeBypass, 1}, Case{0, kTuneModeBypass, 1}}) {
        // All mode bits are set at the start, together with capacitor step 5, so SetMode has to
        // clear the wrong modes and keep the step. The bypass flag starts at the opposite of what
        // is expected.
        works.tuneVal = kTuneModeMask | 0x8010;
        works.byPassATU = static_cast<uint8_t>(1 - c.bypass);
        SetMode(works, c.mode);
        EXPECT_EQ(works.tuneVal.load(), c.bits | 0x8010) << c.mode;
        EXPECT_EQ(works.byPassATU, c.bypass) << c.mode;
    }
    // Mode 4 has no bits of its own: the word keeps its old network while tuneMode says 4.
    works.tuneVal = kTuneModeLC;
    SetMode(works, 4);
    EXPECT_EQ(works.tuneVal.load(), kTuneModeLC);
    EXPECT_EQ(works.tuneMode, 4);
}

TEST_F(TuneWord, DebugLineShowsTheModeOnlyWithDebugOn) {
    SetMode(works, 2);
    EXPECT_EQ(works.ModeTuneDebug.get(), "");
    works.EnableDebug = 1;
    SetMode(works, 0);
    EXPECT_EQ(works.ModeTuneDebug.get(), "BP");
}

TEST_F(TuneWord, LockIsOneTestAndSetBetweenThreads) {
    // The wait gives up in a stopped station, which would let both threads in without the lock.
    works.running = 1;
    int counter = 0;  // plain on purpose: only the lock keeps the two writers apart
    auto worker = [&] {
        for (int i = 0; i < 2000; ++i) {
            WaitSemaforoTuneval(works);
            ++counter;
            StopSemaforoTuneval(works);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    // If testing and setting were two steps, both threads could enter together and lose
    // increments, leaving less than 4000.
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(works.semTuneval, 0);
}

TEST_F(TuneWord, LockWaitEndsWhenTheStationStops) {
    works.semTuneval = 1;
    works.running = 0;
    EXPECT_FALSE(WaitSemaforoTuneval(works));  // returns instead of waiting for ever
    // Still held by whoever took it: the failed wait neither takes nor frees it.
    EXPECT_EQ(works.semTuneval, 1);
}

// The panel holds the lock while the station stops: the link's tuner-word command gives up
// waiting and must leave the panel's lock alone.
TEST_F(TuneWord, LinkReleasesOnlyALockItTook) {
    SerialPort port;  // never opened: the write fails, the lock handling is the same
    LinkReply reply;

    works.running = 0;
    works.semTuneval = 1;
    linearProcessStatus = kCmdTuneClear;
    LinearStep(works, port, reply);
    EXPECT_EQ(works.semTuneval, 1);

    works.running = 1;
    works.semTuneval = 0;
    linearProcessStatus = kCmdTuneClear;
    LinearStep(works, port, reply);
    EXPECT_EQ(works.semTuneval, 0);  // taken and given back
    // Taking it once more proves that the link left it free.
    EXPECT_TRUE(WaitSemaforoTuneval(works));
}

}  // namespace
