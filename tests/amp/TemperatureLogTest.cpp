/*
 * Checks the temperature log kept by LogTempFunction: the text of its entries, the remounts around
 * a write or removal, and two threads writing at once. The fixture fixes the readings, so whole
 * lines can be compared as exact text. The tests then read the log file and the recorded shell
 * commands back from the TestStation.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "amp/Temperature.h"
#include "support/TestStation.h"

namespace {

constexpr const char* kMountRw = "mount -o remount defaults,rw /opt/set";
constexpr const char* kMountRo = "mount -v -n -o remount -r /opt/set";

class TemperatureLog : public ::testing::Test {
  protected:
    // The entries show these values rounded: 61.04 prints as 61.0, and board value 255 under power
    // model '1' prints as 63.8V.
    void SetUp() override {
        works.dateText.set("18/12/2026 16:00:00");
        works.ampStat1 = 0x01;  // transmitting
        works.temp1 = 61.04f;
        works.temp2 = 25.0f;
        works.fwd = 50.0f;
        works.swr = 1.2f;
        works.powerModel = '1';
        works.boardData[3] = 255;
        works.rawCurrent = 2048.0f;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> result;
        std::istringstream in(station.readFile("/opt/set/LOGtemp.txt"));
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    // Must stay above works, which is bound to it: members are initialised in the order of their
    // declaration.
    TestStation station;
    Works& works = station.works();
};

TEST_F(TemperatureLog, NewFileGetsTheHeaderThenEntries) {
    EXPECT_EQ(LogTempFunction(works, 0), 0);
    works.ampStat1 = 0;
    LogTempFunction(works, 1);
    const std::vector<std::string> expected = {
        ";TX,Temp1,Temp2,FDD,SWR", "18/12/2026 16:00:00 , 1,61.0,25.0,50.0W,1.20,63.8V,07.0A",
        "18/12/2026 16:00:00 , 0,61.0,25.0,50.0W,1.20,63.8V,07.0A -> protezione attiva"};
    EXPECT_EQ(lines(), expected);
    // Each call remounts for itself, so two entries leave two pairs.
    const std::vector<std::string> commands = {kMountRw, kMountRo, kMountRw, kMountRo};
    EXPECT_EQ(station.shell().commands(), commands);
}

TEST_F(TemperatureLog, DeletingRunsTheRemovalBetweenTheRemounts) {
    LogTempFunction(works, -1);
    const std::vector<std::string> commands = {kMountRw, "rm /opt/set/LOGtemp.txt", kMountRo};
    EXPECT_EQ(station.shell().commands(), commands);
}

TEST_F(TemperatureLog, NoReadWriteMountNoEntryAndNoReadOnlyRemount) {
    // The mount fails with error number 30, which both messages must carry.
    station.shell().answer(kMountRw, {1, 30, ""});
    EXPECT_NE(LogTempFunction(works, 0), 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(station.shell().commands(), std::vector<std::string>({kMountRw}));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    EXPECT_TRUE(station.log().hasProgress("can't mount rw /opt/set/ error 30"));
}

TEST_F(TemperatureLog, TheLinkAndTheRefreshNeverInterleaveTheirLines) {
    auto writer = [this](int mode) {
        for (int i = 0; i < 100; ++i)
            LogTempFunction(works, mode);
    };
    std::thread link(writer, 1);
    std::thread refresh(writer, 0);
    link.join();
    refresh.join();
    const std::vector<std::string> all = lines();
    // Two writers of 100 entries and one header: 2 * 100 + 1 = 201. A second header or a lost
    // entry would change the count.
    ASSERT_EQ(all.size(), 201u);
    EXPECT_EQ(all[0], ";TX,Temp1,Temp2,FDD,SWR");
    const std::string entry = "18/12/2026 16:00:00 , 1,61.0,25.0,50.0W,1.20,63.8V,07.0A";
    // The order of the two writers is open, so a line may have either form; a mixed line matches
    // neither.
    for (size_t i = 1; i < all.size(); ++i) {
        EXPECT_TRUE(all[i] == entry || all[i] == entry + " -> protezione attiva") << all[i];
    }
}

TEST_F(TemperatureLog, AlarmWritesItsEntryAndEndsTheSeries) {
    works.EnableLOGTemp = 1;
    works.logTempOn = 1;
    works.faultMute = 0;
    // 61.04 is over the limit of 60.0, so the alarm is entered at once, without a warning before
    // it.
    GestTemperatureFunction(works, 2, 0, 23, 61.04f, 60.0f);
    EXPECT_EQ(works.logTempOn.load(), 0);
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_EQ(lines()[1],
              "18/12/2026 16:00:00 , 1,61.0,25.0,50.0W,1.20,63.8V,07.0A -> protezione attiva");
}

}  // namespace
