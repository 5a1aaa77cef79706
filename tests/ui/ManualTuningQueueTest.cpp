// A tuning key held on the manual screen against the amplifier link: the queue keeps one tuner
// word, with the latest value, and room for the commands that protect the amplifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "GpioBench.h"
#include "amp/AmpState.h"
#include "bands/Bands.h"
#include "core/CommandQueue.h"
#include "core/Setup.h"
#include "tests/amp/LinkBench.h"
#include "ui/Keys.h"
#include "ui/Menu.h"
#include "ui/PanelState.h"

namespace {

constexpr int64_t kSecondUs = 1'000'000;

class LongPressAt05 {
  public:
    LongPressAt05() : saved_(TIME_LONG_PRESS.load()) { TIME_LONG_PRESS = 0.5; }
    ~LongPressAt05() { TIME_LONG_PRESS = saved_; }

  private:
    double saved_;
};

std::string tunerWordText(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "MT1%08X;", word);
    return text;
}

// The button thread's cycles on the virtual clock deliver the held key to the dispatcher of a
// station whose link is not running yet, the worst case: nothing is taken from the queue while
// the key repeats for 20 s, about a thousand steps.
TEST(ManualTuningQueue, AHeldKeyLeavesOneLatestTunerWordAndRoomForProtection) {
    LinkBench link;
    Works& w = link.works();
    initSetup(w);
    InitTabAntenna(w, 0);
    InitMenuVesk(w);
    w.faultMute = 0;
    w.running = 1;
    w.screenState = kScreenManual;
    w.tuneL = 0;

    LongPressAt05 longPress;
    GpioBench buttons;
    int steps = 0;
    buttons.answer([&](int key, int longMask) {
        ++steps;
        return DecodeTasto(w, key, longMask);
    });
    buttons.gpio().holdKey(3, 50'000, 20 * kSecondUs);
    buttons.runUntilUs(20 * kSecondUs + kSecondUs / 5);
    ASSERT_GT(steps, 500);
    const int32_t latestL = w.tuneL;
    ASSERT_EQ(latestL, std::min(steps, 511));
    const uint32_t latestWord = w.tuneVal;

    IncPNTIn_CMDLinear(kCmdStandby, w);
    EXPECT_EQ(w.cmdRefused, 0);
    EXPECT_FALSE(link.log().hasSystem(kLogError, "command queue full, command 20 refused"));

    ASSERT_TRUE(link.start());
    ASSERT_TRUE(link.amp().waitForCommands(6, 10000));
    link.stop();
    const std::vector<std::string> sent = link.amp().commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "AB1;"), sent.end());
    std::vector<std::string> words;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(words),
                 [](const std::string& c) { return c.starts_with("MT1"); });
    EXPECT_EQ(words, std::vector<std::string>{tunerWordText(latestWord)});
}

}  // namespace
