#include "station/Station.h"

#include "core/CommandQueue.h"

#include <gtest/gtest.h>

#include "bands/Selection.h"
#include "core/PassPhrase.h"
#include "core/Threads.h"
#include "platform/Files.h"
#include "platform/StopSignal.h"
#include "station/StartupThreads.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"

namespace {

// A component body that ends when the station stops, as every thread of the station does.
void untilStopped(Works& works) {
    while (works.running != 0)
        works.sys.clock->sleepMs(10);
}

class StationRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearStopRequest();
        station.writeFile(kPassPhrasePath, "x\n");
        // The amplifier and remote links run as bodies that only wait for the stop: the
        // cases look at what is started and joined, not at a live peer.
        works.entries.Linear = untilStopped;
        works.entries.Wsocket = untilStopped;
    }
    void TearDown() override { ClearStopRequest(); }

    void runWith(const std::string& setupFile) {
        station.writeFile("/opt/set/setup.txt", setupFile);
        StartStation(works);
        startedWsock = thrWsock.joinable();
        startedLinear = thrLin.joinable();
        coderDuringRun = works.opusEnc != nullptr && works.opusDec != nullptr;
        RequestStop();
        WaitWhileRunning(works);
        StopStation(works);
    }

    TestStation station;
    Works& works = station.works();
    bool startedWsock = false, startedLinear = false, coderDuringRun = false;
};

TEST_F(StationRun, NoRemoteLinkThreadWhenWebSocketIsOff) {
    runWith("WebSocket: 0\n");
    EXPECT_FALSE(startedWsock);
    EXPECT_TRUE(startedLinear);
    EXPECT_EQ(station.log().indexOfSystem("Zadadedidezu joined Wsocket end"), -1);
    EXPECT_NE(station.log().indexOfSystem("Zadadedidezu joined Linear end"), -1);
}

TEST_F(StationRun, RemoteLinkThreadIsStartedAndJoinedWhenOn) {
    runWith("WebSocket: 1\n");
    EXPECT_TRUE(startedWsock);
    EXPECT_NE(station.log().indexOfSystem("Zadadedidezu joined Wsocket end"), -1);
}

TEST_F(StationRun, OpusCodersOnlyWithABitRate) {
    runWith("AudioCompress: 0\n");
    EXPECT_FALSE(coderDuringRun);

    runWith("AudioCompress: 64000\n");
    EXPECT_TRUE(coderDuringRun);
    EXPECT_EQ(works.opusEnc, nullptr);  // destroyed at shutdown
    EXPECT_EQ(works.opusDec, nullptr);
}

TEST_F(StationRun, StopRequestLeadsToTheOrderedShutdown) {
    runWith("");
    EXPECT_EQ(works.running, 0);
    const int end = station.log().indexOfSystem("Zadadedidezu operations end");
    const int wsock = station.log().indexOfSystem("Zadadedidezu joined Wsocket end");
    const int linear = station.log().indexOfSystem("Zadadedidezu joined Linear end");
    ASSERT_NE(end, -1);
    EXPECT_LT(end, wsock);
    EXPECT_LT(wsock, linear);
    const auto progress = station.log().progressTexts();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "Closed!\n");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Close..\n"), progress.end());
}

std::vector<int32_t> queuedCommands(Works& works) {
    int32_t command = -1;
    std::vector<int32_t> queued;
    while (TakeCmdLinear(works, command))
        queued.push_back(command);
    return queued;
}

// An amplifier link that runs as long as the links may but never sends a command: the
// amplifier has gone quiet.
void linkThatNeverSends(Works& works) {
    while (LinksRun(works))
        works.sys.clock->sleepMs(10);
}

// A stop during a search ends it as the tune key does, its end queued for the links, which
// are held for it at most a bounded while and then let go: the stop ends all the same.
TEST_F(StationRun, StopDuringASearchEndsItAndLetsTheLinksGoWithinABound) {
    works.entries.Linear = linkThatNeverSends;
    station.writeFile("/opt/set/setup.txt", "AutoTuneMode: 1\nWebSocket: 0\n");
    StartStation(works);
    const int32_t thresholdBefore = works.tsPwin;
    ASSERT_TRUE(StartAutotune(works));
    ASSERT_EQ(works.tsPwin, 4095);
    RequestStop();
    WaitWhileRunning(works);
    StopStation(works);  // the quiet link would hold the join for good were it not let go
    EXPECT_EQ(works.tuneState, 0);
    EXPECT_EQ(works.tsPwin, thresholdBefore);
    EXPECT_TRUE(works.tuneFlags & kTuneFlagToRx);
    EXPECT_EQ(works.linksHeldForStop, 0);
    EXPECT_TRUE(station.log().hasProgress("esc tune STOP\n"));
    EXPECT_NE(station.log().indexOfSystem("Zadadedidezu joined Linear end"), -1);
    const std::vector<int32_t> queued = queuedCommands(works);
    EXPECT_NE(std::find(queued.begin(), queued.end(), 14), queued.end());  // attenuator back
}

TEST_F(StationRun, StartUpQueuesTheAmplifierCommandsBeforeReadingTheSetup) {
    runWith("");
    // The list itself (22: the default thresholds, no config.txt), then the general settings
    // of the bank's interface mode.
    EXPECT_EQ(queuedCommands(works),
              (std::vector<int32_t>{0, 36, 37, 38, 17, 22, 21, 7, 12, 11, 24, 33, 34, 13, 32, 35}));
    EXPECT_EQ(works.tsPwin, 4095);
    EXPECT_EQ(works.tsFwd, 4095);
    EXPECT_EQ(works.tsRefl, 1500);
    EXPECT_EQ(works.tsCorrente, 3700);
}

// Command 22 of the list is built when the link sends it, after the setup file has been read:
// the thresholds in force then are those of the config row of the frequency (14.07 MHz).
TEST_F(StationRun, StartUpThresholdsAreThoseOfTheConfigRowOfTheFrequency) {
    station.writeFile("/opt/set/config.txt",
                      "7000000 7300000 60 3398 10 1725 5 946 -0.006 8 12 15 70 82 120 80 116 78 "
                      "112 0 0 0 0 8\n"
                      "14000000 14350000 60 3385 10 1716 5 940 -0.005 8 12 15 70 22 95 20 88 0 0 0 "
                      "0 0 0 8\n"
                      "18068000 18168000 60 3380 10 1712 5 936 -0.005 8 12 15 70 15 70 0 0 0 0 0 0 "
                      "0 0 8\n");
    runWith("");
    EXPECT_EQ(queuedCommands(works),
              (std::vector<int32_t>{0, 36, 37, 38, 17, 22, 21, 7, 12, 11, 24, 33, 34, 13, 32, 35}));
    EXPECT_EQ(works.confRow, 1);
    EXPECT_EQ(works.tsPwin, 1189);
    EXPECT_EQ(works.tsFwd, 3656);
    EXPECT_EQ(works.tsRefl, 2101);
    EXPECT_EQ(works.tsCorrente, 3498);
}

// A bank copy whose power went after its journal (here one that also replaced the setup file)
// is finished before the start reads any settings file, and the temporary files cut writes
// left in the settings folder and beside the network file are gone.
TEST_F(StationRun, StartUpFinishesACutChangeBeforeReadingTheSettings) {
    station.writeFile("/opt/set/setup.txt.new", "WebSocket: 0\n");
    station.writeFile("/opt/set/antenna_b1.txt.new", "!817\n");
    station.writeFile("/opt/set/pending.txt", "replace setup.txt\nreplace antenna_b1.txt\n");
    station.writeFile("/opt/set/atu_ant1_b3.txt.new", "3117 14070000 1 1 40 1");
    station.writeFile("/etc/network/interfaces", "address 10.0.0.2\n");
    station.writeFile("/etc/network/interfaces.new", "address 10.0");
    runWith("WebSocket: 1\n");  // the old setup file, which the change replaces
    EXPECT_FALSE(startedWsock);
    EXPECT_EQ(works.ModeWorkIdx, 2);
    const auto settings = FolderEntries(station.file("/opt/set"));
    for (const std::string& name : settings)
        EXPECT_FALSE(name.ends_with(".new") || name == "pending.txt") << name;
    EXPECT_FALSE(FileExists(station.file("/etc/network/interfaces.new")));
    EXPECT_EQ(station.readFile("/etc/network/interfaces"), "address 10.0.0.2\n");
    // The clean-up's remounts come first of all (after the screen's cursor).
    const auto commands = station.shell().commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[1], "mount -o remount defaults,rw /opt/set");
    EXPECT_EQ(commands[2], "mount -v -n -o remount -r /opt/set");
    EXPECT_EQ(commands[3], "mount -o remount defaults,rw /");
}

TEST(MarkerFile, RemovedBetweenRemountsAfterThirtySeconds) {
    TestStation station;
    station.works().running = 1;
    AggFWThread(station.works());
    EXPECT_EQ(station.shell().commands(),
              (std::vector<std::string>{"mount -o remount defaults,rw /opt/set",
                                        "rm -f /opt/good >/dev/null 2>&1",
                                        "mount -v -n -o remount -r /opt/set"}));
    EXPECT_GE(station.clock().monotonicMs(), 30000);
    EXPECT_TRUE(station.log().hasProgress("AGG FW 29..\n"));
    EXPECT_TRUE(station.log().hasProgress("--------- END THREAD AGG FW!!!\n"));
}

TEST(MarkerFile, KeptWhenTheStationStopsFirst) {
    TestStation station;
    station.works().running = 0;
    AggFWThread(station.works());
    EXPECT_TRUE(station.shell().commands().empty());
}

TEST(MarkerFile, FailedRemountStopsBeforeTheRemoval) {
    TestStation station;
    station.works().running = 1;
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, {}});
    AggFWThread(station.works());
    EXPECT_EQ(station.shell().commands().size(), 1u);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
}

TEST(MarkerFile, FailedRemountIsReportedOnStandardErrorToo) {
    TestStation station;
    station.works().running = 1;
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, {}});
    AggFWThread(station.works());
    EXPECT_TRUE(station.log().hasProgress("can't mount rw /opt/set/ error 30"));
}

}  // namespace
