#include "core/Threads.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/PassPhrase.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;

std::atomic<int> started{0};
std::atomic<bool> release{false};

// A component body that runs until released, as a real one runs until its flag drops.
void holdingEntry(Works&) {
    started.fetch_add(1);
    while (!release.load())
        std::this_thread::yield();
}

class Starters : public ::testing::Test {
  protected:
    void SetUp() override {
        started = 0;
        release = false;
        station.writeFile(kPassPhrasePath, "x\n");
        initSetup(works);
    }
    void TearDown() override {
        release = true;
        for (StationThread* t :
             {&thrLin, &thrWsock, &thrSer, &thrLeggi, &thrScrivi, &thrCat, &thrCatSer, &thrFFT}) {
            t->join();
        }
    }

    TestStation station;
    Works& works = station.works();
};

TEST_F(Starters, StartOnlyWhenTheirFlagHolds) {
    works.entries.Linear = holdingEntry;
    works.setup->set(p::EnableLinear, '0');
    StartThreadLinear(works);
    EXPECT_FALSE(thrLin.joinable());
    works.setup->set(p::EnableLinear, '1');
    StartThreadLinear(works);
    EXPECT_TRUE(thrLin.joinable());
}

TEST_F(Starters, RemoteLinkModeChoosesServerOrClient) {
    works.entries.Wsocket = holdingEntry;
    works.entries.Wclient = holdingEntry;
    const struct {
        char mode;
        const char* line;
    } cases[] = {{'0', nullptr},
                 {'1', ">>>>>>>>>> SOCKET SERVER start\n"},
                 {'2', ">>>>>>>>>> SOCKET CLIENT start\n"}};
    for (const auto& c : cases) {
        station.log().clear();
        works.setup->set(p::WebSocket, c.mode);
        StartThreadSoket(works);
        EXPECT_EQ(thrWsock.joinable(), c.line != nullptr) << c.mode;
        if (c.line != nullptr) {
            EXPECT_TRUE(station.log().hasProgress(c.line));
        }
        EXPECT_EQ(station.log().progressTexts().size(), c.line != nullptr ? 1u : 0u);
        release = true;
        thrWsock.join();
        release = false;
    }
}

TEST_F(Starters, RestartNeverRunsATwinBesideALiveThread) {
    works.entries.Serial = holdingEntry;
    StartThreadZIB(works);
    StartThreadZIB(works);
    while (started < 1)
        std::this_thread::yield();
    EXPECT_EQ(started, 1);
    release = true;
    while (thrSer.alive())
        std::this_thread::yield();
    release = false;
    StartThreadZIB(works);  // the ended thread is reaped and started again
    while (started < 2)
        std::this_thread::yield();
    EXPECT_EQ(started, 2);
}

}  // namespace
