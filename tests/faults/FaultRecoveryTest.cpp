/*
 * Follows a fault from the operator's key press to its recovery. GPIO_Errori picks the action from
 * the flag bits and the listed codes, and returns 1 when it has used the key or 0 when the key
 * keeps its normal action. A reset goes in two steps: the press queues a burst of commands and
 * marks it as pending, and GestErroreSerial clears the list later, when the amplifier answers. The
 * last case covers the separate restart of the remote components. The cases compare the command
 * queue in full, so order and repeats count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/CommandQueue.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;

class FaultKey : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue shall hold only what the fault handling queues: the threshold step of the
        // frequency selection, which a micro reset runs again, stays out.
        works.entries.SearchCambioSoglie_TS = nullptr;
        InitFaultTable(works);
        works.faultMute = 0;
        // With bypass off the reset bursts contain command 19; the case that sets it to 1 gets 20
        // in that place.
        works.byPassAmpl = 0;
        for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT})
            works.setup->set(position, '0');
    }
    std::vector<int> listed() {
        const FaultListCopy copy = CopyFaultList(works);
        return std::vector<int>(copy.codes, copy.codes + copy.count);
    }
    // Reading empties the queue, so a second call in the same case sees only what was queued since
    // the first.
    std::vector<int> queued() {
        std::vector<int> commands;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            commands.push_back(command);
        return commands;
    }

    TestStation station;
    Works& works = station.works();
};

TEST_F(FaultKey, ProtectionIsResetBeforeTemporaryWarnings) {
    AddErrore(works, kFaultComm);     // temporary
    AddErrore(works, kFaultHighSwr);  // protection
    works.ampStat1 = 0x02;            // high SWR trip
    EXPECT_EQ(GPIO_Errori(works), 1);
    EXPECT_EQ(queued(), std::vector<int>({13, 17, 19, 14}));
    // These two marks show that a burst is under way and that its end still has to be handled by
    // GestErroreSerial.
    EXPECT_EQ(works.cmdBurst.load(), 1);
    EXPECT_EQ(works.errRecovery.load(), 1);
    EXPECT_EQ(listed(), std::vector<int>({4, 1}));  // cleared only once the burst is out
    EXPECT_TRUE(station.log().hasProgress(">>> ERRORI: RESET Protezione AMPL!\n"));

    // The link sent the burst; the next status reply finishes the recovery.
    station.log().clear();
    GestErroreSerial(works);
    EXPECT_EQ(ExistAnError(works), -1);
    // The temporary bit is gone along with its fault, but the protection bit is still up beside
    // the reset-sent bit.
    EXPECT_EQ(works.faultFlags.load(), kFaultFlagProtection | kFaultFlagResetSent);
    EXPECT_TRUE(station.log().hasProgress(" -->reset protezione 2\n"));
    EXPECT_TRUE(queued().empty());
}

TEST_F(FaultKey, OnlyTheFirstTemperatureAlarmLeavesTheKeyItsNormalAction) {
    AddErrore(works, kFaultTemp1High);
    // This alarm raises no flag bit, so the key finds nothing to reset: it is only logged, and it
    // stays listed.
    EXPECT_EQ(works.faultFlags.load(), 0);
    EXPECT_EQ(GPIO_Errori(works), 0);
    EXPECT_EQ(listed(), std::vector<int>({2}));
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(station.log().hasProgress("----------> 2- ERRORI!!\n"));
}

TEST_F(FaultKey, AnEmptyListLeavesTheKeyItsNormalAction) {
    EXPECT_EQ(GPIO_Errori(works), 0);
    EXPECT_TRUE(station.log().progressTexts().empty());
}

TEST_F(FaultKey, FirstPressRemovesWarningsSecondResetsForTheRest) {
    for (int code : {4, 5, 9})
        AddErrore(works, code);
    ASSERT_EQ(works.faultFlags.load(), kFaultFlagTemporary);
    EXPECT_EQ(GPIO_Errori(works), 1);
    // The first press takes the temporary branch: 4 and 5 go, 9 stays, and no command is sent.
    EXPECT_EQ(listed(), std::vector<int>({9}));
    EXPECT_EQ(works.faultFlags.load(), 0);
    EXPECT_TRUE(queued().empty());

    works.byPassAmpl = 1;  // the standby state is restored as it is
    EXPECT_EQ(GPIO_Errori(works), 1);
    EXPECT_TRUE(station.log().hasProgress("FOUND ERR: 9 \n"));
    // With no flag left, the second press acts on the listed code itself. Unlike the protection
    // reset, its burst does not begin with 13 and the list is emptied at once, without waiting for
    // an answer.
    EXPECT_EQ(queued(), std::vector<int>({17, 20, 14}));
    EXPECT_EQ(ExistAnError(works), -1);
}

TEST_F(FaultKey, MicroResetQueuesTheStartUpListAgain) {
    works.ampProt = 0x80;
    ResetBiasCmd(works);
    // Codes 13 and 17 occur twice, so the full comparison also guards against a repeat being
    // dropped as a duplicate.
    const std::vector<int> expected = {13, 0,  36, 37, 38, 17, 21, 7,  12,
                                       11, 24, 33, 34, 13, 32, 17, 19, 14};
    EXPECT_EQ(queued(), expected);
}

TEST_F(FaultKey, MicroResetFaultTakesTheResetBurstAndGoesOnceTheAmplifierIsBack) {
    works.ampProt = 0x80;
    // A known speed is stored first, so that its change to kFanSpeedUnknown below can be seen.
    works.fanPctSent = 35;
    AddErrore(works, kFaultMicroReset);
    // The flag is the same one that plain warnings raise, yet here the press must not just delete
    // the fault: it queues the whole start-up list and keeps code 16 until the answer.
    ASSERT_EQ(works.faultFlags.load(), kFaultFlagTemporary);
    EXPECT_EQ(GPIO_Errori(works), 1);
    const std::vector<int> expected = {13, 0,  36, 37, 38, 17, 21, 7,  12,
                                       11, 24, 33, 34, 13, 32, 17, 19, 14};
    EXPECT_EQ(queued(), expected);
    EXPECT_EQ(works.cmdBurst.load(), 1);
    EXPECT_EQ(works.errRecovery.load(), 1);
    EXPECT_EQ(works.fanPctSent.load(), kFanSpeedUnknown);  // the fan is commanded again
    EXPECT_TRUE(station.log().hasProgress("Init CRT ... \n"));
    EXPECT_EQ(listed(), std::vector<int>({16}));  // until the burst is out

    works.ampProt = 0;  // the start-up list cleared the amplifier's reset bit
    GestErroreSerial(works);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(works.faultFlags.load() & kFaultFlagTemporary, 0);
}

TEST_F(FaultKey, ClearDisplayErrorDropsOnlyTheTuningWarnings) {
    for (int code : {12, 1, 13, 14, 18})
        AddErrore(works, code);
    ClearDisplayError(works);
    // 12, 13 and 14 go; 1 and 18 keep their order.
    EXPECT_EQ(listed(), std::vector<int>({1, 18}));
    EXPECT_NE(works.faultFlags.load() & kFaultFlagResetSent, 0);
}

std::atomic<bool> release{false};
// Keeps a started thread alive until the case sets release, which is atomic because the test
// thread writes it while the held threads read it.
void holdingEntry(Works&) {
    while (!release.load())
        std::this_thread::yield();
}

TEST_F(FaultKey, RemoteComponentsRestartOnlyInRemoteModeAfterAFault) {
    release = false;
    // The remote components' bodies only hold their threads: the case sees what is started.
    works.entries.th_scrivi = holdingEntry;
    works.entries.th_leggi = holdingEntry;
    works.entries.Cat = holdingEntry;
    works.entries.ZIBRead = holdingEntry;
    works.setup->set(p::EnableRead, '1');  // still running: left alone

    works.remoteMode = 0;
    works.remoteFault = 1;
    GestErroreRemote(works);
    EXPECT_TRUE(station.log().hasProgress(">>> RESTART REMOTE: 0 1 audio 30 31\n"));
    EXPECT_FALSE(thrScrivi.joinable());

    // remoteFault is not set again: the call in the other mode left it standing, and only this
    // restart clears it.
    works.remoteMode = 1;
    GestErroreRemote(works);
    EXPECT_TRUE(station.log().hasProgress(">>> RESTART REMOTE!\n"));
    EXPECT_EQ(works.remoteFault.load(), 0);
    for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT})
        EXPECT_EQ(works.setup->at(position), '1');
    EXPECT_TRUE(station.log().hasProgress("start audio write\n"));
    // Audio read was already marked as running, so it gets neither a start line nor a thread.
    EXPECT_FALSE(station.log().hasProgress("start audio read\n"));
    EXPECT_TRUE(thrScrivi.joinable());
    EXPECT_FALSE(thrLeggi.joinable());
    EXPECT_TRUE(thrCat.joinable());
    EXPECT_TRUE(thrFFT.joinable());

    // Must come before the joins, which would otherwise wait forever on the held threads.
    release = true;
    // thrLeggi was never started, so this loop relies on StationThread::join accepting a thread
    // that is not joinable.
    for (StationThread* t : {&thrScrivi, &thrLeggi, &thrCat, &thrFFT})
        t->join();
}

}  // namespace
