// Debounce and press timing of the panel keys, on the simulated register block and the virtual
// clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "GpioBench.h"
#include "ui/Gpio.h"
#include "ui/PanelState.h"

namespace {

constexpr int64_t kSecondUs = 1'000'000;
// A board exchange holds a cycle up for 51 waits of 200 us.
constexpr int64_t kExchangeUs = 51 * 200;

class TimeLongPress {
  public:
    explicit TimeLongPress(double seconds) : saved_(TIME_LONG_PRESS.load()) {
        TIME_LONG_PRESS = seconds;
    }
    ~TimeLongPress() { TIME_LONG_PRESS = saved_; }

  private:
    double saved_;
};

int64_t us(double seconds) {
    return static_cast<int64_t>(seconds * 1e6);
}

TEST(GpioKeys, NoKeyNoEventAndTheFirstSampleIsNoRelease) {
    GpioBench bench;
    bench.runUntilUs(kSecondUs);
    EXPECT_TRUE(bench.calls().empty());
    for (int k = 0; k < gpio_pin::kKeys; ++k)
        EXPECT_EQ(bench.keys().previous[k], 1) << "key " << k + 1;
}

// Samples of one key's level (1 released, 0 down) straight into the debounce: the sample, 1
// based, at which the key is taken as down, or 0 when it is not.
struct DebounceCase {
    const char* name;
    std::vector<int> levels;
    int acceptedAt;
};

void PrintTo(const DebounceCase& c, std::ostream* out) {
    *out << c.name;
}

class Debounce : public ::testing::TestWithParam<DebounceCase> {};

TEST_P(Debounce, TakesALevelAfterFiveDifferingCyclesAndKeepsTheCountOverABounce) {
    GpioBench bench;
    const DebounceCase& c = GetParam();
    KeyPoll keys;
    int acceptedAt = 0;
    for (size_t i = 0; i < c.levels.size(); ++i) {
        uint32_t levels = ~0u;
        if (c.levels[i] == 0) levels &= ~(1u << gpio_pin::key(3));
        PollKeys(bench.works(), keys, levels, static_cast<int64_t>(i) * kGpioCycleUs,
                 bench.dispatcher());
        if (acceptedAt == 0 && keys.stable[2] == 0) acceptedAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(acceptedAt, c.acceptedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Debounce,
    ::testing::Values(DebounceCase{"Clean", {0, 0, 0, 0, 0, 0}, 6},
                      DebounceCase{"FiveAreNotEnough", {0, 0, 0, 0, 0, 1, 1, 1}, 0},
                      DebounceCase{"BounceKeepsTheCount", {0, 0, 0, 1, 0, 0, 0}, 7},
                      DebounceCase{"BouncesAddUp", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 11}),
    [](const auto& info) { return std::string(info.param.name); });

// Press latency in poll cycles: from the cycle that first sees a key's level change to the
// dispatcher's call. A tap acts on its release.
TEST(GpioKeys, ATapActsOnceOnReleaseSixCyclesAfterTheLevelChange) {
    GpioBench bench;
    TimeLongPress longPress(0.5);
    // Away from the first board exchange (cycle 0) and the next (cycle 201).
    const int64_t downUs = 20 * kGpioCycleUs + 1000, upUs = downUs + us(0.1);
    bench.gpio().holdKey(5, downUs, upUs);
    int releaseSeen = -1;
    bench.afterEachCycle([&] {
        if (releaseSeen < 0 && bench.nowUs() > upUs) releaseSeen = bench.cycles();
    });
    bench.runUntilUs(upUs + us(0.1));
    ASSERT_EQ(bench.calls().size(), 1u);
    EXPECT_EQ(bench.calls()[0].key, 5);
    EXPECT_EQ(bench.calls()[0].longMask, 0);
    // releaseSeen is the index of the first cycle that samples the key up.
    EXPECT_EQ(bench.calls()[0].cycle - releaseSeen + 1, kDebounceCount + 1);
    EXPECT_EQ(bench.works().hintFlags & kHintFlagSecondFunction, 0);
}

TEST(GpioKeys, AHoldGivesOneLongActionAndNoShortOneOnRelease) {
    GpioBench bench;
    TimeLongPress longPress(0.5);
    bench.gpio().holdKey(1, 1000, us(2.0));
    bench.runUntilUs(us(2.5));
    ASSERT_EQ(bench.calls().size(), 1u);
    EXPECT_EQ(bench.calls()[0].key, 1);
    EXPECT_EQ(bench.calls()[0].longMask, 0x01);
    const int64_t after = bench.calls()[0].atUs - 1000;
    EXPECT_GT(after, us(0.5) + kDebounceCount * kGpioCycleUs);
    EXPECT_LE(after, us(0.5) + (kDebounceCount + 2) * kGpioCycleUs + 2 * kExchangeUs);
    EXPECT_NE(bench.works().hintFlags & kHintFlagSecondFunction, 0);
}

// A repeatable action with the long press at 0.5 s: the first step after 0.5 s, 14 steps 0.1 s
// apart, then a step every 0.02 s, and a last short action on release.
TEST(GpioKeys, HoldingARepeatableKeyStepsAt05Then01Then002AndOnceMoreOnRelease) {
    GpioBench bench;
    TimeLongPress longPress(0.5);
    bench.answer([](int, int longMask) { return longMask != 0 ? 1 : 0; });
    const int64_t downUs = 50'000, upUs = us(3.0);  // after the two exchanges at start
    bench.gpio().holdKey(3, downUs, upUs);
    bench.runUntilUs(upUs + us(0.2));

    const auto& calls = bench.calls();
    ASSERT_GE(calls.size(), 17u);
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].key, 3);
        EXPECT_EQ(calls[i].longMask, 0x04) << "step " << i;
    }
    EXPECT_EQ(calls.back().key, 3);
    EXPECT_EQ(calls.back().longMask, 0) << "the release acts once more";
    EXPECT_GT(calls.back().atUs, upUs);

    const int64_t slack = kGpioCycleUs + kExchangeUs;  // a cycle, and a board exchange in it
    EXPECT_GT(calls[0].atUs - downUs, us(0.5));
    EXPECT_LE(calls[0].atUs - downUs, us(0.5) + (kDebounceCount + 1) * kGpioCycleUs + slack);
    const size_t steps = calls.size() - 1;
    for (size_t i = 1; i < steps; ++i) {
        const int64_t gap = calls[i].atUs - calls[i - 1].atUs;
        const int64_t period = i <= 14 ? us(0.1) : us(0.02);
        EXPECT_GT(gap, period) << "step " << i;
        EXPECT_LE(gap, period + slack) << "step " << i;
    }
    // 0.5 s, then 1.4 s at 0.1 s, then about 1.1 s at about 0.022 s until the release.
    EXPECT_GE(steps, 15u + 40u);
    EXPECT_LE(steps, 15u + 55u);
}

// One key at a time: key 2 goes down while key 4 is held; it is taken only on the cycle after
// key 4's release is taken.
TEST(GpioKeys, ASecondKeyWaitsUntilTheHeldKeyIsReleased) {
    GpioBench bench;
    TimeLongPress longPress(0.5);
    const int64_t start = 20 * kGpioCycleUs;
    bench.gpio().holdKey(4, start, start + us(0.3));
    bench.gpio().holdKey(2, start + us(0.1), start + us(0.6));
    int key4Released = -1, key2Taken = -1;
    bench.afterEachCycle([&] {
        const KeyPoll& keys = bench.keys();
        EXPECT_FALSE(keys.stable[1] == 0 && keys.stable[3] == 0) << "two keys down";
        if (key4Released < 0 && bench.nowUs() > start + us(0.2) && keys.stable[3] == 1)
            key4Released = bench.cycles();
        if (key2Taken < 0 && keys.stable[1] == 0) key2Taken = bench.cycles();
    });
    bench.runUntilUs(start + us(0.8));
    ASSERT_GT(key4Released, 0);
    EXPECT_EQ(key2Taken, key4Released + 1);
    ASSERT_EQ(bench.calls().size(), 2u);
    EXPECT_EQ(bench.calls()[0].key, 4);
    EXPECT_EQ(bench.calls()[0].longMask, 0);
    EXPECT_EQ(bench.calls()[1].key, 2);
    EXPECT_EQ(bench.calls()[1].longMask, 0);
}

// The hint comes 0.15 s before the long action would: a press let go in between shows it and
// still acts short.
struct HintCase {
    const char* name;
    double holdSeconds;
    bool hinted;
};

void PrintTo(const HintCase& c, std::ostream* out) {
    *out << c.name;
}

class Hint : public ::testing::TestWithParam<HintCase> {};

TEST_P(Hint, ShowsSecondFunctionOnlyInTheLastPartOfTheLongPress) {
    GpioBench bench;
    TimeLongPress longPress(0.5);
    uint8_t hintAtRelease = 0;
    bench.answer([&](int, int) {
        hintAtRelease = bench.works().hintFlags;
        return 0;
    });
    bench.gpio().holdKey(6, 1000, 1000 + us(GetParam().holdSeconds));
    bench.runUntilUs(us(GetParam().holdSeconds + 0.2));
    ASSERT_EQ(bench.calls().size(), 1u);
    EXPECT_EQ(bench.calls()[0].longMask, 0);
    EXPECT_EQ((hintAtRelease & kHintFlagSecondFunction) != 0, GetParam().hinted);
}

INSTANTIATE_TEST_SUITE_P(Holds, Hint,
                         ::testing::Values(HintCase{"Tap", 0.2, false},
                                           HintCase{"AlmostLong", 0.45, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The threshold is read at each look: a changed long-press time takes effect at once.
TEST(GpioKeys, TheLongPressTimeIsTheSetting) {
    GpioBench bench;
    TimeLongPress longPress(1.5);
    bench.gpio().holdKey(2, 1000, us(1.2));
    bench.runUntilUs(us(1.5));
    ASSERT_EQ(bench.calls().size(), 1u);
    EXPECT_EQ(bench.calls()[0].longMask, 0) << "1.2 s is short with the long press at 1.5 s";
}

}  // namespace
