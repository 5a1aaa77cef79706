// The search step by step, fed with readings as the status replies would bring them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "amp/Decode.h"
#include "core/CommandQueue.h"
#include "faults/Faults.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

class AutoTune : public ::testing::Test {
  protected:
    void SetUp() override {
        // The search alone: without the threshold step of the frequency selection, the queue
        // holds only the commands the search queues itself.
        works.entries.SearchCambioSoglie_TS = nullptr;
        works.running = 1;
        works.faultMute = 0;
        InitFaultTable(works);
        works.NumBanco = 1;
        works.antenna = 0;
        works.freq = 14070000;
        works.tuneFlags = kTuneFlagEnabled;
    }

    std::vector<int32_t> drain() {
        std::vector<int32_t> sent;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            sent.push_back(command);
        works.cmdBurst = 0;  // the link has sent the burst
        return sent;
    }
    // Starts a search and takes it to its first reading (step 3).
    void startToFirstReading() {
        ASSERT_TRUE(StartAutotune(works));
        drain();
        works.trxTx = 1;
        TuneTask(works);  // step 0 -> 1
        TuneTask(works);  // step 1 -> 2: fresh readings, C 0, L 0, capacitor first
        TuneTask(works);  // carrier present: step 2 -> 3
        ASSERT_EQ(works.tuneStep, 3);
    }
    // One status reply with this SWR.
    void reading(float swr) {
        works.swr = swr;
        works.fwd = swr > 0 ? 20.0f : 0.0f;
        TuneTask(works);
    }
    bool stored() const { return !station.readFile("/opt/set/atu_ant1_b1.txt").empty(); }

    TestStation station;
    Works& works = station.works();
};

TEST_F(AutoTune, StartQueuesTheBurstAndTheFirstStepsSetCapacitorFirstFromZero) {
    works.ampStat0 = 0x01;  // coaxial relay: AN goes to 0
    works.anValue = 1;
    works.tuneVal = 0x48032;  // something else in force
    ASSERT_TRUE(StartAutotune(works));
    EXPECT_EQ(works.cmdBurst, 1);
    EXPECT_EQ(works.tuneState, 1);
    EXPECT_EQ(works.tsPwin, 4095);
    EXPECT_EQ(works.anValue, 0);
    TuneTask(works);  // the burst is not out yet: nothing happens
    EXPECT_EQ(works.tuneStep, 0);
    EXPECT_EQ(drain(), (std::vector<int32_t>{18, 15, 22, 13, 17, 21}));
    TuneTask(works);
    TuneTask(works);
    EXPECT_EQ(works.tuneVal, kTuneModeCL);
    EXPECT_EQ(works.tuneStep, 2);
    // Without the transceiver transmitting the search waits and records nothing.
    for (int i = 0; i < 5; ++i)
        reading(1.2f);
    EXPECT_EQ(works.tuneStep, 2);
    EXPECT_EQ(cnttune, 0);
    EXPECT_TRUE(station.log().hasProgress("--------- START AUTO TUNE (1) 0\n"));
}

struct EndCase {
    float target;
    float swr;
    bool ends;
};

TEST_F(AutoTune, OnlyAReadingStrictlyBelowANonZeroTargetWithCarrierEndsTheSearch) {
    const EndCase cases[] = {
        {0.0f, 1.0f, false},  {1.5f, 1.5f, false}, {1.5f, 0.0f, false},
        {1.5f, 0.01f, false}, {1.5f, 1.49f, true}, {1.5f, 0.02f, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.swr);
        works.SWRescAutoTune = c.target;
        startToFirstReading();
        reading(c.swr);
        EXPECT_EQ(works.tuneState == 0, c.ends);
        EXPECT_EQ(stored(), c.ends);
        std::remove(station.file("/opt/set/atu_ant1_b1.txt").c_str());
        if (works.tuneState != 0) EscAutoTune(works, 0);
        drain();
    }
}

TEST_F(AutoTune, ANoCarrierReadingNeverBecomesTheBest) {
    works.SWRescAutoTune = 0;
    startToFirstReading();
    reading(0.0f);  // L 0
    reading(0.0f);  // L 4
    EXPECT_EQ(works.tuneL, 8);
    reading(2.0f);  // L 8
    EXPECT_FLOAT_EQ(miglioretuneParam.swr, 2.0f);
    EXPECT_EQ(miglioretuneParam.l, 8);
}

TEST_F(AutoTune, EqualReadingsGoOnAndTheFirstWorseTurnsACoarseSweepBackByOne) {
    startToFirstReading();
    reading(2.0f);  // L 0
    reading(2.0f);  // L 4: equal, not worse
    reading(2.1f);  // L 8: a rise of 0.1 is not worse
    EXPECT_EQ(works.tuneL, 12);
    EXPECT_EQ(works.tuneStep, 3);
    reading(2.25f);  // L 12: worse
    EXPECT_EQ(works.tuneStep, 4);
    EXPECT_EQ(works.tuneL, 11);
    EXPECT_EQ(DecodeInduttanzaFromTuneval(works.tuneVal), 11);
    // Of equal readings the earlier stays best.
    EXPECT_EQ(miglioretuneParam.l, 0);
    EXPECT_FLOAT_EQ(vTuneParam[0].swr, 2.25f);
    EXPECT_FLOAT_EQ(vTuneParam[3].swr, 2.0f);
}

TEST_F(AutoTune, TheSweepsVisitBothNetworksAndEndOnTheBestWord) {
    // A valley at L 20 and C 40 in the capacitor-first network; everything else is 3.0.
    works.SWRescAutoTune = 0;
    startToFirstReading();
    int guard = 0;
    while (works.tuneState != 0 && ++guard < 700) {
        const bool cl = (works.tuneVal & kTuneModeCL) != 0;
        const int dl = works.tuneL - 20, dc = works.tuneC - 40;
        reading(cl ? 1.1f + 0.01f * float(dl * dl) + 0.002f * float(dc * dc) : 3.0f);
    }
    ASSERT_EQ(works.tuneState, 0);
    EXPECT_EQ(works.tuneStep, 12);
    EXPECT_LT(cnttune.load(), 1);  // reset at the end
    EXPECT_EQ(works.tuneVal & kTuneModeMask, kTuneModeCL);
    EXPECT_EQ(works.tuneL, 20);
    EXPECT_EQ(works.tuneC, 40);
    const std::string memory = station.readFile("/opt/set/atu_ant1_b1.txt");
    EXPECT_EQ(memory, "3117 14070000 1 1 20 40\n");
    EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), 0);
}

struct LimitCase {
    float target;
    float swr;  // every reading
    int fault;
    bool maxSwr;  // fault 18 as well
};

TEST_F(AutoTune, TheReadingLimitCountsReadingsOnlyAndRaisesItsFault) {
    const LimitCase cases[] = {
        {0.0f, 1.0f, 12, false},  // no target: even a perfect match runs on
        {1.1f, 3.0f, 13, false},
        {1.1f, 7.0f, 13, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.swr);
        for (int code : {12, 13, 18})
            DeleteErrore(works, code);
        works.SWRescAutoTune = c.target;
        works.AutoTuneMaxCicli = 4;  // 100
        ASSERT_TRUE(StartAutotune(works));
        drain();
        works.trxTx = 0;
        for (int i = 0; i < 300; ++i)
            TuneTask(works);  // waiting in step 2 counts nothing
        works.trxTx = 1;
        TuneTask(works);
        ASSERT_EQ(works.tuneStep, 3);
        for (int i = 0; i < 101; ++i)
            reading(c.swr);
        EXPECT_EQ(works.tuneState, 1);
        EXPECT_EQ(ExistError(works, c.fault), 0);
        const uint32_t first = vTuneParam[9].tuneVal;  // not the best: readings are equal
        reading(c.swr);  // finds 101 recorded readings: ends instead of stepping
        EXPECT_EQ(works.tuneState, 0);
        EXPECT_EQ(ExistError(works, c.fault), 1);
        EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), c.maxSwr ? 1 : 0);
        EXPECT_FALSE(stored());
        // The best (the earliest of equal readings: C 0, L 0) is back in force.
        EXPECT_EQ(works.tuneVal, kTuneModeCL);
        EXPECT_NE(first, kTuneModeCL);
        // Attenuator back, the thresholds of before the search, then the protection on.
        EXPECT_EQ(drain(), (std::vector<int32_t>{14, 22, 18, 16}));
    }
}

struct SaveCase {
    float swr;
    bool stored;
};

TEST_F(AutoTune, AnEndAtSixStoresAndAboveSixRaisesMaxSwr) {
    for (const SaveCase c : {SaveCase{6.0f, true}, SaveCase{6.01f, false}}) {
        SCOPED_TRACE(c.swr);
        DeleteErrore(works, kFaultTuneMaxSwr);
        startToFirstReading();
        works.tuneStep = 12;  // the last reading of the sweeps
        reading(c.swr);
        EXPECT_EQ(works.tuneState, 0);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), c.stored ? 0 : 1);
        EXPECT_EQ(station.log().hasProgress("------- ERRORE MAX TUNE (6.010000)\n"), !c.stored);
        EXPECT_EQ(drain(), (std::vector<int32_t>{14, 22}));
        EXPECT_EQ(works.confRow, -1);
        std::remove(station.file("/opt/set/atu_ant1_b1.txt").c_str());
    }
}

// The end judges the best reading of the search, never the last raw one.
struct BestEndCase {
    const char* name;
    float step11, step12;  // the last two readings
    bool maxSwr;           // fault 18
    bool stored;
    bool wordBefore;  // the word of before the search back in force
};

TEST_F(AutoTune, TheEndJudgesTheBestReadingAndWithoutCarrierPutsTheWordBack) {
    const BestEndCase cases[] = {
        {"no carrier at all", 0.0f, 0.0f, true, false, true},
        {"best above 6, carrier lost on the last", 7.0f, 0.0f, true, false, false},
        {"best 1.3, carrier lost on the last", 1.3f, 0.0f, false, true, false},
    };
    for (const BestEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteErrore(works, kFaultTuneMaxSwr);
        works.tuneVal = 0x48032;  // C 5, L 5, inductor first
        startToFirstReading();
        works.tuneStep = 11;
        reading(c.step11);
        ASSERT_EQ(works.tuneStep, 12);
        reading(c.step12);
        EXPECT_EQ(works.tuneState, 0);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), c.maxSwr ? 1 : 0);
        EXPECT_EQ(works.tuneVal == 0x48032u, c.wordBefore);
        const auto sent = drain();
        // The amplifier gets the word back too.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 11), c.wordBefore ? 1 : 0);
        std::remove(station.file("/opt/set/atu_ant1_b1.txt").c_str());
    }
}

TEST_F(AutoTune, TheReadingLimitWithoutCarrierRaisesOnlyItsOwnFault) {
    works.SWRescAutoTune = 1.1f;
    works.AutoTuneMaxCicli = 4;  // 100
    works.tuneVal = 0x48032;
    startToFirstReading();
    for (int i = 0; i < 102; ++i)
        reading(0.0f);
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_EQ(ExistError(works, kFaultTuneSwr), 1);
    EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), 0);
    EXPECT_FALSE(stored());
    EXPECT_EQ(works.tuneVal, 0x48032u);
}

// The search raises the input-power threshold; its end, at the same frequency, sends the
// threshold of before again.
TEST_F(AutoTune, TheEndSendsTheThresholdsOfBeforeTheSearch) {
    works.tsPwin = 1189;
    ASSERT_TRUE(StartAutotune(works));
    EXPECT_EQ(works.tsPwin, 4095);
    drain();
    GoTune(works);  // the key ends it before any reading: the word goes back too
    EXPECT_EQ(works.tsPwin, 1189);
    EXPECT_EQ(drain(), (std::vector<int32_t>{11, 14, 22}));
}

// The link turns state 2 back into 1 only from 2: an end by the key between its look and its
// change must stay an end. Two threads, many rounds, each end at a different moment of the
// decoding.
TEST_F(AutoTune, AnEndedSearchStaysEndedWhenTheLinkClearsAProtectionTrip) {
    const std::string st = "ST00000000000000000204820480000000000;";
    std::atomic<int> round{-1};
    std::atomic<int> ended{-1};
    std::thread key([&] {
        for (int r = 0; r < 20000; ++r) {
            while (round.load() < r) {
            }
            for (int spin = 0; spin < r % 97; ++spin)
                std::atomic_signal_fence(std::memory_order_seq_cst);
            EscAutoTune(works, 0);
            ended = r;
        }
    });
    int revived = 0;
    for (int r = 0; r < 20000; ++r) {
        works.tuneState = 2;  // a high-SWR trip was seen
        round = r;
        DecodeCatCmd(works, st.c_str(), static_cast<int>(st.size()) + 2);
        while (ended.load() < r) {
        }
        revived += works.tuneState != 0;
        int32_t command = 0;
        while (TakeCmdLinear(works, command)) {
        }
    }
    key.join();
    EXPECT_EQ(revived, 0);
}

TEST_F(AutoTune, AHighSwrTripCountsAsOneHundredAndClearsBeforeTheNextReading) {
    startToFirstReading();
    works.ampStat1 = 0x03;
    reading(1.3f);
    EXPECT_FLOAT_EQ(vTuneParam[0].swr, 100.0f);
    EXPECT_EQ(works.tuneState, 2);
}

TEST_F(AutoTune, ABypassedTunerStartsNothing) {
    works.byPassATU = 1;
    works.ModeWorkIdx = 1;
    GoTune(works);
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_TRUE(CmdQueueEmpty(works));
    EXPECT_EQ(works.tuneFlags, kTuneFlagEnabled);  // no carrier asked for
    works.trxTx = 1;
    GestTuneTrx(works);  // rule A
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_EQ(works.tuneFlags, kTuneFlagEnabled);
    EXPECT_TRUE(CmdQueueEmpty(works));
}

TEST_F(AutoTune, TheTuneKeyLockOrADisabledSearchStartsNothing) {
    works.TUNEenabled = 0x80;
    GoTune(works);
    EXPECT_FALSE(station.log().hasProgress("c-START TUNE (1)!!\n"));
    works.TUNEenabled = 0;
    works.tuneFlags = kTuneFlagEnabled | kTuneFlagSettle;
    GoTune(works);
    works.tuneFlags = 0;
    GoTune(works);
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_TRUE(CmdQueueEmpty(works));
}

TEST_F(AutoTune, TheTuneKeyDuringASearchEndsItWithoutStoringAndSendsTheTransceiverBack) {
    works.ModeWorkIdx = 1;
    works.Attenuator = 2;
    GoTune(works);
    EXPECT_EQ(works.tuneFlags, kTuneFlagEnabled | kTuneFlagKeyed);
    EXPECT_TRUE(station.log().hasProgress("a-START TUNE!!\n"));
    drain();
    works.trxTx = 1;
    TuneTask(works);
    TuneTask(works);
    TuneTask(works);
    reading(1.2f);
    reading(1.1f);
    GoTune(works);
    EXPECT_TRUE(station.log().hasProgress("esc tune TUNEMENU\n"));
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_FALSE(stored());
    // The attenuator back to Attenuator, the thresholds of before the search.
    EXPECT_EQ(drain(), (std::vector<int32_t>{14, 22}));
    EXPECT_TRUE(works.tuneFlags & kTuneFlagToRx);
    EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), 0);
}

// --- The transceiver handshake. ---

TEST_F(AutoTune, ATransmissionStartsASearchUnlessATransmitTestHoldsOff) {
    works.ModeWorkIdx = 1;
    works.trxTx = 1;
    works.txTestHold = 2;
    GestTuneTrx(works);
    GestTuneTrx(works);
    EXPECT_EQ(works.txTestHold, 0);
    EXPECT_EQ(works.tuneState, 0);
    GestTuneTrx(works);
    EXPECT_EQ(works.tuneState, 1);
    EXPECT_EQ(works.tuneFlags, kTuneFlagEnabled | kTuneFlagAuto);
    // Outside interface mode 1, or with automatic tuning off, nothing happens.
    EscAutoTune(works, 0);
    works.tuneFlags = 0;
    GestTuneTrx(works);
    works.tuneFlags = kTuneFlagEnabled;
    works.ModeWorkIdx = 0;
    GestTuneTrx(works);
    EXPECT_EQ(works.tuneState, 0);
}

TEST_F(AutoTune, AKeyedSearchAsksForTheCarrierAndGivesUpAfterThirtyOnePasses) {
    works.ModeWorkIdx = 1;
    GoTune(works);
    GestTuneTrx(works);  // D1: the burst is still queued
    EXPECT_FALSE(works.tuneFlags & kTuneFlagCarrier);
    drain();
    GestTuneTrx(works);
    ASSERT_TRUE(works.tuneFlags & kTuneFlagCarrier);
    // The transceiver link sends "TU120;TX2;".
    works.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagCarrier));
    works.tuneFlags.fetch_or(kTuneFlagCarrierAsked);
    for (int pass = 0; pass < 31; ++pass)
        GestTuneTrx(works);  // D2 counting
    EXPECT_EQ(works.tuneState, 1);
    GestTuneTrx(works);
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_EQ(ExistError(works, kFaultTuneAborted), 1);
    EXPECT_EQ(works.tuneFlags & (kTuneFlagKeyed | kTuneFlagCarrierAsked), 0);
    EXPECT_EQ(ExistError(works, kFaultTuneMaxSwr), 0);  // it never had a reading
}

// A silent or stopped transceiver link never sends the request (it sends only after a
// frame): the search gives up after the same 31 passes, with the thresholds of before.
TEST_F(AutoTune, AKeyedSearchWhoseCarrierIsNeverSentGivesUpAfterThirtyOnePasses) {
    works.ModeWorkIdx = 1;
    works.tsPwin = 1234;
    works.tuneVal = kTuneModeLC | 0x22;
    GoTune(works);
    EXPECT_EQ(works.tsPwin, 4095);
    drain();
    GestTuneTrx(works);  // D1 asks
    ASSERT_TRUE(works.tuneFlags & kTuneFlagCarrier);
    for (int pass = 0; pass < 31; ++pass) {
        GestTuneTrx(works);
        TuneTask(works);  // the link's steps meanwhile: waiting for the carrier
    }
    EXPECT_EQ(works.tuneState, 1);
    GestTuneTrx(works);
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_EQ(ExistError(works, kFaultTuneAborted), 1);
    EXPECT_EQ(works.tuneFlags & (kTuneFlagKeyed | kTuneFlagCarrier | kTuneFlagCarrierAsked), 0);
    EXPECT_TRUE(works.tuneFlags & kTuneFlagToRx);
    EXPECT_EQ(works.tsPwin, 1234);
    EXPECT_EQ(works.tuneVal, kTuneModeLC | 0x22u);
    // The word of before, the attenuator, the thresholds of before.
    EXPECT_EQ(drain(), (std::vector<int32_t>{11, 14, 22}));
}

// A search ended by the key before the link sent its carrier request, or before the refresh
// asked, never has the transceiver keyed after the "RX;" of its end.
TEST_F(AutoTune, ASearchEndedBeforeItsCarrierWentOutNeverAsksForIt) {
    works.ModeWorkIdx = 1;
    for (const bool askedFirst : {true, false}) {
        SCOPED_TRACE(askedFirst);
        works.tuneFlags = kTuneFlagEnabled;
        GoTune(works);
        drain();
        if (askedFirst) {
            GestTuneTrx(works);
            ASSERT_TRUE(works.tuneFlags & kTuneFlagCarrier);
        }
        GoTune(works);  // the key ends it
        ASSERT_EQ(works.tuneState, 0);
        drain();
        for (int pass = 0; pass < 5; ++pass)
            GestTuneTrx(works);
        EXPECT_EQ(works.tuneFlags & kTuneFlagCarrier, 0);
        EXPECT_TRUE(works.tuneFlags & kTuneFlagToRx);
    }
}

// The settling lasts its passes whatever count the carrier wait left: a count already above
// ten once ended it at the first pass, with the transceiver still transmitting, and rule A
// then started a search of its own.
TEST_F(AutoTune, AfterASearchTheFlagsSettleBeforeAnotherCanStart) {
    works.ModeWorkIdx = 1;
    for (const int countLeft : {0, 25}) {
        for (const bool transmits : {false, true}) {
            SCOPED_TRACE(testing::Message() << transmits << " count " << countLeft);
            works.trxTx = transmits ? 1 : 0;
            works.tuneTrxCount = countLeft;
            works.tuneTrxMark = 0;
            works.tuneFlags = kTuneFlagEnabled | kTuneFlagAuto | kTuneFlagSettle | kTuneFlagKeyed;
            for (int pass = 0; pass < 12; ++pass)
                GestTuneTrx(works);
            EXPECT_EQ(works.tuneFlags & kTuneFlagSettle, kTuneFlagSettle);
            GoTune(works);  // ignored while settling
            EXPECT_EQ(works.tuneState, 0);
            EXPECT_EQ(works.tuneState, 0);
            GestTuneTrx(works);
            EXPECT_EQ(works.tuneFlags, kTuneFlagEnabled);
            EXPECT_EQ(works.tuneTrxCount, transmits ? countLeft + 12 : 0);
        }
    }
}

TEST_F(AutoTune, AKeyedSearchWhoseCarrierCameKeepsItsCountersAtZero) {
    works.ModeWorkIdx = 1;
    GoTune(works);
    works.tuneTrxCount = 7;
    works.trxTx = 1;
    GestTuneTrx(works);  // D3
    EXPECT_EQ(works.tuneTrxCount, 0);
    EXPECT_EQ(works.tuneState, 1);
}

}  // namespace
