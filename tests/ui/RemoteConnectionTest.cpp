/*
 * Calls RemoteConnection on a new test station and compares the shell commands, progress texts and
 * system log lines it left there.
 */
#include <gtest/gtest.h>

#include "core/Works.h"
#include "support/TestStation.h"
#include "ui/Keyb.h"

namespace {

TEST(RemoteConnection, RunsTheServiceShellBetweenItsLogLines) {
    TestStation station;
    RemoteConnection(station.works());
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{"/opt/sshshell"}));
    EXPECT_EQ(station.log().progressTexts(), (std::vector<std::string>{"launching ssh\n"}));
    const auto lines = station.log().systemLines();
    // An assertion, because the lines are indexed below and a shorter list must end the test here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, kLogInfo);
    EXPECT_EQ(lines[0].text, "launching ssh");
    EXPECT_EQ(lines[1].level, kLogInfo);
    EXPECT_EQ(lines[1].text, "launched ssh");
}

}  // namespace
