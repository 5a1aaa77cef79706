/*
 * Starts and stops the station's remote components and checks the setup flags, the threads, the
 * fault list, the board command and the saved setup file. The threads are globals that outlive a
 * test, so the fixture gives them a body that ends on a shared flag and joins them before the
 * station goes.
 */
#include "remote/RemoteControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/PassPhrase.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;

// Read by the component threads while the test's thread writes it, hence atomic.
std::atomic<bool> release{false};

// A component body that runs until released, as a real one runs until its flag drops.
void holdingEntry(Works&) {
    while (!release.load())
        std::this_thread::yield();
}

class RemoteControl : public ::testing::Test {
  protected:
    // The flag is still true from the last test's TearDown. It has to drop before a thread starts,
    // or the holding bodies would return at once.
    void SetUp() override {
        release = false;
        station.writeFile(kPassPhrasePath, "x\n");
        initSetup(works);
        InitFaultTable(works);
        works.faultMute = 0;
    }
    // The flag must be raised before the joins, which would otherwise wait forever. All four are
    // joined, also those a test never started.
    void TearDown() override {
        release = true;
        for (StationThread* t : {&thrLeggi, &thrScrivi, &thrCat, &thrFFT})
            t->join();
    }

    TestStation station;
    // Declared after station, because it is initialised from it.
    Works& works = station.works();
};

TEST_F(RemoteControl, StartStartsOnlyComponentsThatWereOff) {
    // The remote components' bodies only hold their threads: the case sees what is started.
    works.entries.th_scrivi = holdingEntry;
    works.entries.th_leggi = holdingEntry;
    works.entries.Cat = holdingEntry;
    works.entries.ZIBRead = holdingEntry;
    works.remoteFault = 1;
    works.setup->set(p::EnableCAT, '1');  // already on: left alone
    StartThreadCommRemote(works);
    for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT}) {
        EXPECT_EQ(works.setup->at(position), '1');
    }
    EXPECT_TRUE(thrScrivi.joinable());
    EXPECT_TRUE(thrLeggi.joinable());
    // The flag was '1' beforehand, so no second thread is started for it.
    EXPECT_FALSE(thrCat.joinable());
    EXPECT_TRUE(thrFFT.joinable());
    EXPECT_EQ(works.remoteFault, 0);
    EXPECT_EQ(works.boardCmd, 0x95);
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("EnableRead: 1\n"), std::string::npos);
}

TEST_F(RemoteControl, StopClearsFlagsAndRemoteFaultsAndSavesThem) {
    for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT}) {
        works.setup->set(position, '1');
    }
    // Of these six, 5, 9, 10 and 20 are to go; 1 and 4 are to stay.
    for (int code : {1, 5, 9, 10, 20, 4})
        AddErrore(works, code);
    const int64_t before = station.clock().monotonicMs();
    ExitThreadRemote(works);
    // No thread was started here, so the stop takes its 500 ms even with nothing running.
    EXPECT_GE(station.clock().monotonicMs() - before, 500);
    for (int position : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT}) {
        EXPECT_EQ(works.setup->at(position), '0');
    }
    // Only the remote components' faults go; the others stay in their order.
    const FaultListCopy list = CopyFaultList(works);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.codes[0], 1);
    EXPECT_EQ(list.codes[1], 4);
    EXPECT_EQ(works.boardCmd, 0xA5);
    EXPECT_TRUE(station.log().hasProgress(">>>>>>>>>>>>>>>>>>>>>>>>> REMOTE STOP \n"));
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("EnableCAT: 0\n"), std::string::npos);
}

}  // namespace
