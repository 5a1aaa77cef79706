// The simulator with its amplifier controller: the link runs the start-up list, then polls.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "e2e/SimProcess.h"
#include "support/TestStation.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(AmpLinkRun, StartupListThenStatusPollingAndStatusZero) {
    TempRoot root;
    const SimRun run = runSim({"--root", root.path(), "--for", "10", "--amp", "5:drive=1"});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string& out = run.output;
    // The unit's own progress lines of the start-up list, in its order.
    size_t at = 0;
    for (const char* line : {"OK works->linFD=", ">> AN0;\n", ">> PS0001100000000000;\n",
                             ">> GM00020100;\n", ">>r: GS;\n", "RESET MICRO: MR0;\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found;
    }
    // The start-up list's thresholds are those of the sandbox config.txt's 20 m row (the
    // frequency is 14.07 MHz), not the defaults: the first "TS" the controller sees.
    const size_t firstThresholds = out.find("amp sim: TS");
    ASSERT_NE(firstThresholds, std::string::npos) << out;
    EXPECT_EQ(out.substr(firstThresholds, 28), "amp sim: TS1189365621013498;") << out;
    // The controller saw the status and frequency polls alternate and go on to the end.
    EXPECT_NE(out.find("amp sim: ST; -> ST"), std::string::npos);
    EXPECT_NE(out.find("amp sim: FM; -> FM"), std::string::npos);
    EXPECT_GE(count(out, "amp sim: ST; FM; polled "), 2u);
    // With RF the controller measures the frequency the station follows.
    EXPECT_NE(out.find("FM; -> FM000014070000;"), std::string::npos);
    EXPECT_EQ(out.find("STOP RETRAY"), std::string::npos);
    EXPECT_EQ(out.find("CHK ERROR"), std::string::npos);
    EXPECT_NE(out.find("Zadadedidezu joined Linear end"), std::string::npos);
    EXPECT_TRUE(out.ends_with("Closed!\n")) << out;
}

}  // namespace
