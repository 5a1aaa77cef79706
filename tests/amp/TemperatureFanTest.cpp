#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "amp/Temperature.h"
#include "core/CommandQueue.h"
#include "support/TestStation.h"

namespace {

class FanTable : public ::testing::Test {
  protected:
    int sends() {
        int n = 0;
        int32_t command = 0;
        while (TakeCmdLinear(works, command)) {
            EXPECT_EQ(command, 23);
            ++n;
        }
        return n;
    }
    // One status reply at this temperature; returns the fan speed sent, or -1.
    int reply(float temp1, float temp2 = 0.0f) {
        works.temp1 = temp1;
        works.temp2 = temp2;
        searchPercentVentola(works);
        return sends() == 1 ? works.fanPctSent.load() : -1;
    }

    TestStation station;
    Works& works = station.works();
};

TEST_F(FanTable, RowsSkipCommentsAndLineEnds) {
    station.writeFile("/opt/set/ventola.txt", "; fan table\n30 20\r\n\n45.5\t60.9\n;60 0\n60 100");
    ReadVentolaFile(works);
    ASSERT_EQ(works.fanRows.load(), 3);  // the empty line is no row
    const std::vector<std::pair<float, int>> expected = {{30, 20}, {45.5f, 60}, {60, 100}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(works.fanTab[i].temp, expected[i].first) << i;
        EXPECT_EQ(works.fanTab[i].percent, expected[i].second) << i;
    }
    EXPECT_TRUE(station.log().hasProgress("N row Ventola File 4 \n"));
    EXPECT_TRUE(station.log().hasProgress("->t:45.50: 60 \n"));
}

TEST_F(FanTable, RowWithANumberThatIsNotFiniteIsRefused) {
    station.writeFile("/opt/set/ventola.txt", "25.0 nan\n30 20\ninf 50\n45 1e999\n60 100\n");
    ReadVentolaFile(works);
    ASSERT_EQ(works.fanRows, 2);
    EXPECT_FLOAT_EQ(works.fanTab[0].temp, 30.0f);
    EXPECT_EQ(works.fanTab[0].percent, 20);
    EXPECT_FLOAT_EQ(works.fanTab[1].temp, 60.0f);
    EXPECT_EQ(works.fanTab[1].percent, 100);
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "/opt/set/ventola.txt: row refused, a number out of range"));
}

TEST_F(FanTable, MissingFileLeavesTheFanAlone) {
    ReadVentolaFile(works);
    EXPECT_EQ(works.fanRows.load(), 0);
    EXPECT_TRUE(station.log().hasProgress("Ventola File not FOUND!!"));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't open /opt/set/ventola.txt"));
    EXPECT_EQ(reply(70.0f), -1);
    EXPECT_EQ(works.fanPct.load(), 0);
}

TEST_F(FanTable, SpeedFollowsTheHotterSensorWithHysteresisOnTheWayDown) {
    station.writeFile("/opt/set/ventola.txt", "30 20\n45 60\n60 100\n");
    ReadVentolaFile(works);
    EXPECT_EQ(reply(25.0f), 20);  // below the first row: its speed, sent at the first reply
    EXPECT_EQ(reply(25.0f, 50.0f), 60);
    EXPECT_TRUE(station.log().hasProgress("---> VENTOLA: 60 (50.00°C)\n"));
    EXPECT_EQ(reply(50.0f), -1);  // unchanged: nothing sent
    EXPECT_EQ(reply(44.5f), -1);  // wants 20 %, but not yet 1 °C below the 45 °C row
    EXPECT_EQ(works.fanPct.load(), 20);
    EXPECT_EQ(reply(44.0f), -1);
    EXPECT_EQ(reply(43.9f), 20);
    EXPECT_EQ(reply(70.0f), 100);  // above the last row: full speed
    EXPECT_EQ(reply(59.0f), -1);
    EXPECT_EQ(reply(58.9f), 60);
}

int skippedLines(CapturedLog& log) {
    int n = 0;
    for (const CapturedLog::Line& line : log.systemLines()) {
        n += line.level == kLogError && line.text.starts_with("/opt/set/ventola.txt: line ") &&
             line.text.ends_with(" skipped, not a temperature and a fan speed");
    }
    return n;
}

// Whatever the file holds, the fan runs no slower than the rows that are rows ask for, and a
// file without any row runs it at full speed. The readings rise through the sweep, so every
// new speed is a speed-up and goes to the amplifier at once.
TEST(FanTableDamage, NeverSlowerThanTheValidRowsAndFullSpeedWithoutAny) {
    using namespace std::string_literals;
    constexpr float kSweep[] = {25.0f, 44.0f, 50.0f, 60.9f, 85.0f};
    struct Case {
        const char* name;
        std::string content;
        std::array<int, 5> speeds;  // at each temperature of the sweep
        int skipped;                // lines logged as no row
        bool fullSpeed;             // the file had no row at all
    };
    const Case cases[] = {
        {"Intact", "30 20\n45 60\n60 100\n", {20, 20, 60, 100, 100}, 0, false},
        {"BlankLastLine", "30 20\n45 60\n60 100\n\n", {20, 20, 60, 100, 100}, 1, false},
        {"BlankLineInside", "30 20\n\n45 60\n60 100\n", {20, 20, 60, 100, 100}, 1, false},
        {"CutInTheLastRow", "30 20\n45 60\n60", {20, 20, 60, 60, 60}, 1, false},
        // "60 1" is a row: it cannot take back the 60 % that the 45 °C row asks for.
        {"CutInTheLastSpeed", "30 20\n45 60\n60 1", {20, 20, 60, 60, 60}, 0, false},
        {"HalfFields", "30 20\n45\n60 100\n", {20, 20, 20, 100, 100}, 1, false},
        {"Garbage", "30 20\nfan table v2\n45 60\n60 100\n#!\n", {20, 20, 60, 100, 100}, 2, false},
        {"NulInALine", "30 20\n45 60\n60\0 100\n"s, {20, 20, 60, 60, 60}, 1, false},
        {"Doubled",
         "30 20\n45 60\n60 100\n30 20\n45 60\n60 100\n",
         {20, 20, 60, 100, 100},
         0,
         false},
        {"Descending", "60 100\n45 60\n30 20\n", {20, 20, 60, 100, 100}, 0, false},
        {"EmptyFile", "", {100, 100, 100, 100, 100}, 0, true},
        {"NoRowAtAll", "; speeds\nfan\n\n\0\n"s, {100, 100, 100, 100, 100}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStation station;
        Works& works = station.works();
        station.writeFile("/opt/set/ventola.txt", c.content);
        ReadVentolaFile(works);
        for (size_t i = 0; i < std::size(kSweep); ++i) {
            works.temp1 = kSweep[i];
            searchPercentVentola(works);
            EXPECT_EQ(works.fanPct.load(), c.speeds[i]) << kSweep[i] << " °C";
            EXPECT_EQ(works.fanPctSent.load(), c.speeds[i]) << kSweep[i] << " °C";
        }
        // One fan command per change of speed, nothing more.
        int sent = 0;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            sent += command == kCmdFan;
        EXPECT_EQ(sent, static_cast<int>(std::set<int>(c.speeds.begin(), c.speeds.end()).size()));
        EXPECT_EQ(skippedLines(station.log()), c.skipped);
        EXPECT_EQ(station.log().hasSystem(
                      kLogError, "/opt/set/ventola.txt: no valid row, the fan runs at full speed"),
                  c.fullSpeed);
    }
}

TEST_F(FanTable, TemperatureOfASpeedIsItsFirstRow) {
    station.writeFile("/opt/set/ventola.txt", "30 20\n45 60\n55 60\n");
    ReadVentolaFile(works);
    EXPECT_EQ(SearchTemperatureFromVentola(works, 60), 45.0f);
    EXPECT_EQ(SearchTemperatureFromVentola(works, 35), 0.0f);
}

}  // namespace
