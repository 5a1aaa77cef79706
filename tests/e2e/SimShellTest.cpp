// The simulator's answer to the temperature query, and the station reading it.
#include "sim/SimShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "core/Works.h"
#include "support/TestStation.h"
#include "ui/Readers.h"

namespace {

struct Temperatures {
    double cpu, gpu;
};

// The two lines as the unit's helper prints them: a number, then "temp=NN.N'C".
Temperatures parse(const std::string& output) {
    std::smatch m;
    const std::regex format(R"(^(\d{2}\.\d{3})\ntemp=(\d{2}\.\d)'C\n$)");
    EXPECT_TRUE(std::regex_match(output, m, format)) << output;
    if (m.empty()) return {NAN, NAN};
    return {std::stod(m[1].str()), std::stod(m[2].str())};
}

TEST(SimShell, TemperatureQueryAnswersTwoLinesThatDriftSlowly) {
    CapturedLog log;
    VirtualClock clock;
    TempRoot root;
    SimShell shell(root.path(), log, clock);
    std::string output;
    ASSERT_EQ(shell.read("my_temp", output).status, 0);
    Temperatures last = parse(output);
    double low = last.cpu, high = last.cpu;
    for (int second = 1; second <= 1200; ++second) {
        clock.advanceUs(1'000'000);
        ASSERT_EQ(shell.read("my_temp", output).status, 0);
        const Temperatures now = parse(output);
        EXPECT_LT(std::fabs(now.cpu - last.cpu), 0.05) << second;  // slowly, a second apart
        EXPECT_NEAR(now.gpu, now.cpu, 0.5);
        low = std::min(low, now.cpu);
        high = std::max(high, now.cpu);
        last = now;
    }
    EXPECT_GT(high - low, 3.0);  // over twenty minutes it does move
    EXPECT_GT(low, 40.0);
    EXPECT_LT(high, 55.0);
    EXPECT_TRUE(log.progressTexts().empty());  // asked every second: not worth a line each
}

TEST(SimShell, StationReadsTheSimulatedTemperatures) {
    TestStation station;
    Works& works = station.works();
    works.sys.shell = std::make_unique<SimShell>(station.root(), station.log(), station.clock());
    station.clock().advanceUs(150'000'000);  // a quarter of the swing's period on
    ReadCPUTemp(works);
    EXPECT_NEAR(works.cpuTemp, 50.0, 0.01);
    EXPECT_NEAR(works.gpuTemp, 49.6, 0.01);
}

}  // namespace
