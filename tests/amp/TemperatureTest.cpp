#include "amp/Temperature.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/CommandQueue.h"
#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

TEST(CalcolaTemp, ThermistorCountsToDegrees) {
    const struct {
        int counts;
        float celsius;
    } cases[] = {
        {2048, 24.99f},  // 10.005 kΩ, just above the 25 °C point
        {3500, -10.0f},  // 58.82 kΩ: colder than the range, held at its bottom
        {4095, -10.0f},  // open sensor
        {824, 60.02f},   // 2.519 kΩ, just past the 60 °C point
        {825, 59.98f},   // 2.523 kΩ, just before it
        // Hotter than 80 °C reads as it is, up to the table's last point: a limit of 80.0
        // must be passable.
        {200, 111.01f},  // 0.513 kΩ, between the 110 and 115 °C points
        {268, 99.9f},    // 0.7003 kΩ, just before the 100 °C point
        {120, 125.0f},   // 0.3019 kΩ: hotter than the table, held at its top
        {0, 125.0f},     // shorted sensor
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CalcolaTemp(c.counts), c.celsius, 0.01f) << c.counts;
    }
}

TEST(CalvTensVadcAmp, FullScaleDependsOnThePowerModel) {
    TestStation station;
    Works& works = station.works();
    works.powerModel = '1';
    EXPECT_NEAR(CalvTensVadcAmp(works, 255), 63.8f, 0.01f);
    works.powerModel = '0';
    EXPECT_NEAR(CalvTensVadcAmp(works, 255), 21.63f, 0.01f);
    EXPECT_EQ(CalvTensVadcAmp(works, 0), 0.0f);
}

class TemperatureAlarm : public ::testing::Test {
  protected:
    void SetUp() override {
        InitFaultTable(works);
        works.faultMute = 0;
    }
    std::vector<int> queued() {
        std::vector<int> commands;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            commands.push_back(command);
        return commands;
    }
    std::vector<int> listed() {
        const FaultListCopy copy = CopyFaultList(works);
        return std::vector<int>(copy.codes, copy.codes + copy.count);
    }
    void first(float reading) { GestTemperatureFunction(works, 2, 0, 23, reading, 60.0f); }
    void second(float reading) { GestTemperatureFunction(works, 22, 21, 24, reading, 80.0f); }

    TestStation station;
    Works& works = station.works();
};

TEST_F(TemperatureAlarm, WarningAlarmAndRelease) {
    first(58.5f);
    EXPECT_TRUE(listed().empty());
    first(59.0f);  // within Isteresi1 of the limit
    EXPECT_EQ(listed(), std::vector<int>({23}));
    EXPECT_TRUE(station.log().hasProgress("!!!! WARNING: Quasi in Temperatura!! (2)\n"));
    EXPECT_TRUE(queued().empty());

    first(60.5f);
    EXPECT_EQ(listed(), std::vector<int>({2}));
    // Protection mode on, attenuator at its third step, then "AB0;".
    EXPECT_EQ(queued(), std::vector<int>({18, 16, 19}));
    EXPECT_TRUE(station.log().hasProgress("PROTEZIONE ON -------------\n"));
    EXPECT_TRUE(station.log().hasProgress("!!!!  TEMP ALLARM: 60.50 (2)\n"));

    first(61.0f);  // still hot: nothing again
    first(59.5f);  // cooling but within the hysteresis
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(listed(), std::vector<int>({2}));

    first(58.9f);
    EXPECT_EQ(queued(), std::vector<int>({20}));  // "AB1;"
    EXPECT_EQ(listed(), std::vector<int>({0}));   // stays until the fault key resets
    EXPECT_NE(works.faultFlags.load() & kFaultFlagProtection, 0);
    EXPECT_TRUE(station.log().hasProgress("!!!! END TEMPERATURE ERROR (2)\n"));
}

TEST_F(TemperatureAlarm, SecondSensorJumpsStraightIntoTheAlarm) {
    second(79.5f);
    EXPECT_EQ(listed(), std::vector<int>({24}));
    second(50.0f);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(station.log().hasProgress("!!!! WARNING: Warning Temperatura Rientrato!! (22)\n"));

    second(81.0f);  // from cool straight into the alarm, without a warning first
    EXPECT_EQ(listed(), std::vector<int>({22}));
    queued();
    second(70.0f);
    EXPECT_EQ(queued(), std::vector<int>({20}));
    EXPECT_EQ(listed(), std::vector<int>({21}));
    second(85.0f);  // hot again: the released fault gives way to the alarm
    EXPECT_EQ(listed(), std::vector<int>({22}));
}

TEST_F(TemperatureAlarm, WhileFaultsAreMutedTheProtectionIsSwitchedOnOnce) {
    works.faultMute = 1;
    first(62.0f);
    first(62.5f);
    first(63.0f);
    EXPECT_EQ(queued(), std::vector<int>({18, 16}));  // no "AB0;" before the protections clear
    works.faultMute = 0;
    first(63.0f);
    EXPECT_EQ(queued(), std::vector<int>({18, 16, 19}));
    EXPECT_EQ(listed(), std::vector<int>({2}));
}

TEST_F(TemperatureAlarm, ProtectionOffQueuesOnlyItsCommand) {
    AttivaDisattivaProtezione(works, 0);
    EXPECT_EQ(queued(), std::vector<int>({17}));
    EXPECT_TRUE(station.log().hasProgress("PROTEZIONE OFF -------------\n"));
}

}  // namespace
