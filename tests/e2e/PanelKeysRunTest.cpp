// The simulator operated at its panel: key presses on the simulated GPIO block walk the screens,
// and what the keys changed is in the unit's files afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/SimProcess.h"
#include "platform/Files.h"
#include "support/TestStation.h"

namespace {

// The operating screen is up about 8 s after the start; the presses come well after it (a
// loaded machine starts slower), half a second apart.
std::vector<std::string> run(const std::string& root, int seconds,
                             const std::vector<std::string>& presses) {
    std::vector<std::string> args{"--root", root, "--for", std::to_string(seconds)};
    for (const std::string& press : presses) {
        args.push_back("--keys");
        args.push_back(press);
    }
    return args;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

TEST(PanelKeysRun, SetMenuEditChangeEnterKeepsTheNewValueInTheSetupFile) {
    TempRoot root;
    // SET; down twice to "Period (ms)"; edit; plus; ENTER.
    const SimRun sim =
        runSim(run(root.path(), 15,
                   {"11:5:0.2", "11.5:4:0.2", "12:4:0.2", "12.5:6:0.2", "13:5:0.2", "13.5:6:0.2"}));
    ASSERT_TRUE(WIFEXITED(sim.status)) << sim.output;
    EXPECT_EQ(WEXITSTATUS(sim.status), 0);
    std::string setup;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/opt/set/setup.txt", setup));
    EXPECT_NE(setup.find("\nFreqPeriodTime: 20\n"), std::string::npos) << setup;
    EXPECT_NE(sim.output.find("GPIO loop start"), std::string::npos);
}

TEST(PanelKeysRun, KeyOneHeldOpensTheMemoryTableAndACellChangeIsSavedToTheBank) {
    TempRoot root;
    // Key 1 held a second: the memory table; key 6 to the table's first column, key 5 steps
    // the cell down, key 6 saves.
    const SimRun sim =
        runSim(run(root.path(), 15, {"11:1:1", "12.5:6:0.2", "13:5:0.2", "13.5:6:0.2"}));
    ASSERT_TRUE(WIFEXITED(sim.status)) << sim.output;
    EXPECT_EQ(WEXITSTATUS(sim.status), 0);
    std::string before, after;
    const std::string example =
        std::filesystem::path(ZIBYOP_SIM).parent_path() / "sandbox-tables/antenna_b1.txt";
    ASSERT_TRUE(ReadWholeFile(example, before));
    ASSERT_TRUE(ReadWholeFile(root.path() + "/opt/set/antenna_b1.txt", after));
    const std::vector<std::string> was = lines(before), is = lines(after);
    ASSERT_EQ(is.size(), was.size()) << after;
    std::vector<size_t> changed;
    for (size_t i = 0; i < is.size(); ++i)
        if (is[i] != was[i]) changed.push_back(i);
    // The power cell, the table's first column, of the first band row, the row the table
    // opens on: one step of 0.1 down.
    ASSERT_EQ(changed, std::vector<size_t>{1}) << after;
    const size_t power = was[1].rfind(' ') + 1;
    char lower[16];
    std::snprintf(lower, sizeof lower, "%.1f", std::stod(was[1].substr(power)) - 0.1);
    EXPECT_EQ(is[1], was[1].substr(0, power) + lower);
}

}  // namespace
