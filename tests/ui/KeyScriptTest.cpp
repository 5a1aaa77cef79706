// The simulator's key presses: "SECONDS:KEY[:HOLD]" and their place on the block's clock.
#include "sim/io/KeyScript.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/Clock.h"
#include "platform/SimulatedGpio.h"

namespace {

// Checks how a key press text is parsed and when the press reaches the pin. The table gives good
// and bad texts to ParseKeyPress; the last test hands a ready KeyPress to ScheduleKeyPresses and
// reads GPIO 22 while a virtual clock moves.
struct PressCase {
    const char* text;
    bool valid;
    double at;
    int key;
    double hold;
};

void PrintTo(const PressCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class KeyPressText : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressText, ParsesOrRefuses) {
    const PressCase& c = GetParam();
    KeyPress press;
    ASSERT_EQ(ParseKeyPress(c.text, press), c.valid);
    // The zeros in a refused row are fillers and are not compared.
    if (!c.valid) return;
    EXPECT_DOUBLE_EQ(press.atSeconds, c.at);
    EXPECT_EQ(press.key, c.key);
    EXPECT_DOUBLE_EQ(press.holdSeconds, c.hold);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyPressText,
    ::testing::Values(PressCase{"9:5", true, 9, 5, 0.1}, PressCase{"9.5:1:2", true, 9.5, 1, 2},
                      PressCase{"0:6:0.25", true, 0, 6, 0.25}, PressCase{"9", false, 0, 0, 0},
                      PressCase{"9:0", false, 0, 0, 0}, PressCase{"9:7", false, 0, 0, 0},
                      PressCase{"9:1.5", false, 0, 0, 0}, PressCase{"x:1", false, 0, 0, 0},
                      PressCase{"-1:1", false, 0, 0, 0}, PressCase{"9:1:0", false, 0, 0, 0},
                      PressCase{"9:1:", false, 0, 0, 0}, PressCase{"9::1", false, 0, 0, 0},
                      PressCase{"9:1:2:3", false, 0, 0, 0}));

TEST(KeyScript, PressesCountFromTheScheduleOnTheBlocksClock) {
    VirtualClock clock;
    // The clock already stands at 5 s, so a press at 1.0 is due at 6 s, not in the past.
    clock.advanceUs(5'000'000);
    SimulatedGpio gpio(&clock);
    gpio.setPull(22, gpio_reg::kPullUp);
    ScheduleKeyPresses(gpio, clock, {KeyPress{1.0, 1, 0.5}});
    const auto downAfter = [&](int64_t us) {
        clock.advanceUs(us);
        return !gpio.level(22);
    };
    // The steps add up: still up at 999,999 us, down from 1,000,000 through 1,499,999, and up
    // again at 1,500,000, so the end of the hold is exclusive.
    EXPECT_FALSE(downAfter(999'999));
    EXPECT_TRUE(downAfter(1));
    EXPECT_TRUE(downAfter(499'999));
    EXPECT_FALSE(downAfter(1));
}

}  // namespace
