// The simulator's scripted panel: which steps it takes, and a run that walks the screens.
#include "sim/PanelScript.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/SimProcess.h"
#include "support/TestStation.h"

namespace {

TEST(PanelScript, TakesTheScreensAndTheirRanges) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"3:view=1", true},   {"3:view=5", true},  {"3:view=0", false},  {"3:view=6", false},
        {"3:view", false},    {"0:menu", true},    {"0:menu=30", true},  {"0:menu=31", false},
        {"0:menu=-1", false}, {"0:menu=x", false}, {"1.5:status", true}, {"1:status=1", false},
        {"1:table", true},    {"1:main", true},    {"menu", false},      {"1:edit", false},
    };
    for (const auto& c : cases) {
        TrxScriptStep step;
        EXPECT_EQ(ParsePanelScriptStep(c.text, step), c.taken) << c.text;
    }
}

TEST(PanelScript, StepsWaitForTheStationAndActBeforeItStops) {
    TempRoot root;
    // Two steps are due long before start-up ends: they act once it has, in order. The third is
    // due after the run.
    const SimRun run = runSim({"--root", root.path(), "--for", "15", "--panel", "0:menu=9",
                               "--panel", "0.5:view=4", "--panel", "30:status"},
                              -1);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const size_t menu = run.output.find("sim panel: menu=9\n");
    const size_t view = run.output.find("sim panel: view=4\n");
    const size_t status = run.output.find("sim panel: status\n");
    const size_t closing = run.output.find("Close..\n");
    ASSERT_NE(menu, std::string::npos) << run.output;
    ASSERT_NE(view, std::string::npos);
    EXPECT_LT(menu, view);
    EXPECT_LT(view, closing);
    EXPECT_EQ(status,
              std::string::npos);  // due after the run: dropped, not acted on a gone station
    EXPECT_EQ(run.output.find("image could not be opened"), std::string::npos);
}

}  // namespace
