/*
 * Checks that one call sends the same formatted text to the system log and to the error output,
 * where the chosen ending decides whether a newline follows.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BothOutletsCase {
    ErrEnd end;
    int level;
    std::string logged;
    std::string onStderr;
};

TEST(LogAndErrPrintf, SaysTheSameTextOnBothOutlets) {
    const BothOutletsCase cases[] = {
        {ErrEnd::AsLogged, kLogError, "can't mount rw /opt/set/ error 30",
         "can't mount rw /opt/set/ error 30"},
        {ErrEnd::Newline, kLogInfo, "can't mount rw /opt/set/ error 30",
         "can't mount rw /opt/set/ error 30\n"},
    };
    for (const BothOutletsCase& c : cases) {
        // A fresh capture for each case, so the count of exactly one line is not disturbed by the
        // case before.
        CapturedLog log;
        LogAndErrPrintf(log, c.level, c.end, "can't mount rw %s error %d", "/opt/set/", 30);
        const std::vector<CapturedLog::Line> lines = log.systemLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].text, c.logged);
        EXPECT_EQ(log.progressTexts(), std::vector<std::string>{c.onStderr});
    }
}

}  // namespace
