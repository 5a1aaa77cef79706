#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/PassPhrase.h"
#include "display/DisplayFixture.h"
#include "display/Fb.h"
#include "platform/StopSignal.h"
#include "station/Station.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

TEST(StartupPanel, StartUpFillsTheMenuAndDrawsTheKeyBar) {
    ClearStopRequest();
    DisplayStation station;
    Works& works = station.works();
    works.entries.Linear = nullptr;
    works.entries.timer = nullptr;  // the refresh would repaint the start-up frame under the test
    station.writeFile(kPassPhrasePath, "x\n");
    station.writeFile("/opt/set/setup.txt", "WebSocket: 0\n");
    EXPECT_EQ(works.menuCount, 0);
    StartStation(works);
    ASSERT_NE(works.fb, nullptr);
    EXPECT_EQ(works.menuCount, 31);
    EXPECT_EQ(GetKeyLabel(kScreenMain, 0), "  MEM");
    const std::vector<uint8_t> drawn(works.fb->draw, works.fb->draw + works.fb->memSize);
    // The draw picture holds the start-up frame's key bar (the rows below 420): one more
    // frame draws the same bar, and it is not the bare background.
    fbSetBack(works.fb);
    LoadButtons(works);
    const size_t barStart = 420 * works.fb->lineSize;
    const std::vector<uint8_t> again = station.drawCopy();
    const std::vector<uint8_t> back(works.fb->back, works.fb->back + works.fb->memSize);
    EXPECT_TRUE(std::equal(drawn.begin() + barStart, drawn.end(), again.begin() + barStart));
    EXPECT_FALSE(std::equal(drawn.begin() + barStart, drawn.end(), back.begin() + barStart));
    RequestStop();
    WaitWhileRunning(works);
    StopStation(works);
    ClearStopRequest();
}

}  // namespace
