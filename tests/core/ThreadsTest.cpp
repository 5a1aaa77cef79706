#include "core/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/PassPhrase.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "platform/ThreadName.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;

std::atomic<int> started{0};
std::atomic<bool> release{false};

std::mutex namesMut;
std::vector<std::string> names;

// A component body that runs until released, as a real one runs until its flag drops. Each
// case puts it in place of the station's own body of the entry it starts.
void holdingEntry(Works&) {
    {
        std::lock_guard<std::mutex> lock(namesMut);
        names.push_back(ThisThreadName());
    }
    started.fetch_add(1);
    while (!release.load())
        std::this_thread::yield();
}

// A component body that ends at once, as one whose port cannot be opened does.
std::atomic<int> ended{0};
void endingEntry(Works&) {
    ended.fetch_add(1);
}

class Starters : public ::testing::Test {
  protected:
    void SetUp() override {
        started = 0;
        release = false;
        names.clear();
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

TEST_F(Starters, TheButtonThreadStartsOnlyWhenEnabled) {
    works.entries.GPIO = holdingEntry;
    struct Release {
        ~Release() {
            release = true;
            thrGPIO.join();
        }
    } joinAtEnd;
    works.setup->set(p::EnableGPIO, '0');
    StartThreadGPIO(works);
    EXPECT_FALSE(thrGPIO.joinable());
    works.setup->set(p::EnableGPIO, '1');
    StartThreadGPIO(works);
    EXPECT_TRUE(thrGPIO.joinable());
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

// Each starter names its thread, so that ps, top -H and gdb tell the station's threads apart;
// and its start line is written only for a thread it really starts, not for a refused twin.
TEST_F(Starters, NameTheirThreadAndReportOnlyARealStart) {
    const struct {
        void (*starter)(Works&);
        int flag;
        char value;
        StationThread& thread;
        const char* name;
        const char* line;
    } cases[] = {
        {StartThreadLinear, p::EnableLinear, '1', thrLin, "linear", nullptr},
        {StartThreadZIB, p::SerialLink, '1', thrSer, "serial", "ZIBread start\n"},
        {StartThreadCATserial, p::CatSerialPoll, '1', thrCatSer, "catserial", nullptr},
        {StartThreadAudioRead, p::EnableRead, '1', thrLeggi, "th_leggi", "Th_leggi start\n"},
        {StartThreadAudioWrite, p::EnableWrite, '1', thrScrivi, "th_scrivi", "Th_scrivi start\n"},
        {StartThreadCAT, p::EnableCAT, '1', thrCat, "cat", "Cat start\n"},
        {StartZibReadFFT, p::EnableFFT, '1', thrFFT, "zibread", nullptr},
        {StartThreadSoket, p::WebSocket, '1', thrWsock, "wsocket",
         ">>>>>>>>>> SOCKET SERVER start\n"},
        {StartThreadSoket, p::WebSocket, '2', thrWsock, "wclient",
         ">>>>>>>>>> SOCKET CLIENT start\n"},
    };
    for (ThreadEntry* entry :
         {&works.entries.Linear, &works.entries.Serial, &works.entries.CatSerial,
          &works.entries.th_leggi, &works.entries.th_scrivi, &works.entries.Cat,
          &works.entries.ZIBRead, &works.entries.Wsocket, &works.entries.Wclient})
        *entry = holdingEntry;
    for (const auto& c : cases) {
        station.log().clear();
        names.clear();
        started = 0;
        release = false;
        works.setup->set(c.flag, c.value);
        c.starter(works);
        while (started < 1)
            std::this_thread::yield();
        c.starter(works);  // refused: the first one still runs
        release = true;
        c.thread.join();
        EXPECT_EQ(started, 1) << c.name;
        EXPECT_EQ(names, std::vector<std::string>{c.name});
        const std::vector<std::string> expected =
            c.line == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.line};
        EXPECT_EQ(station.log().progressTexts(), expected) << c.name;
    }
}

// Starters run on several threads at once (mode switch, status page, main routine, shutdown).
// With bodies that end at once, each start must still own the handle it fills.
TEST_F(Starters, ConcurrentStartsAndJoinsShareOneHandleSafely) {
    StationThread thread("racer");
    ended = 0;
    std::atomic<int> starts{0};
    auto starter = [&] {
        for (int i = 0; i < 2000; ++i) {
            if (thread.start(endingEntry, works)) starts.fetch_add(1);
        }
    };
    auto joiner = [&] {
        for (int i = 0; i < 2000; ++i)
            thread.join();
    };
    std::thread first(starter), second(starter), third(joiner);
    first.join();
    second.join();
    third.join();
    thread.join();
    EXPECT_GT(starts.load(), 0);
    EXPECT_EQ(ended.load(), starts.load());
}

}  // namespace
