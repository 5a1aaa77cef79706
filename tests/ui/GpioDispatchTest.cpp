// The button thread with the panel's own dispatcher, on the simulated register block and the
// virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "GpioBench.h"
#include "core/CommandQueue.h"
#include "ui/Keys.h"
#include "ui/Menu.h"

namespace {

// Key 3 held in the manual state steps L up: after the long-press time, 14 times at 0.1 s, then
// every 0.02 s, once more on release, and never past the last step, 511.
TEST(GpioDispatch, HoldingKey3InTheManualStateStepsLUpToItsLastStep) {
    GpioBench bench;
    TIME_LONG_PRESS = 0.5;
    Works& works = bench.works();
    works.screenState = kScreenManual;
    works.tuneL = 450;
    struct Step {
        int64_t atUs;
        int l;
        int longMask;
    };
    std::vector<Step> steps;
    bench.answer([&](int key, int longMask) {
        const int repeat = DecodeTasto(works, key, longMask);
        steps.push_back({bench.nowUs(), works.tuneL.load(), longMask});
        int32_t command = 0;
        while (TakeCmdLinear(works, command)) {
        }
        return repeat;
    });
    const int64_t downUs = 50'000, upUs = 3'000'000;
    bench.gpio().holdKey(3, downUs, upUs);
    bench.runUntilUs(upUs + 100'000);

    ASSERT_GE(steps.size(), 62u);
    EXPECT_GT(steps[0].atUs - downUs, 500'000);
    EXPECT_LT(steps[0].atUs - downUs, 540'000);
    EXPECT_EQ(steps[0].l, 451);
    EXPECT_GT(steps[14].atUs - steps[0].atUs, 14 * 100'000);
    EXPECT_LT(steps[14].atUs - steps[0].atUs, 14 * 100'000 + 14 * 2'000 + 4 * 10'200);
    int highest = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        highest = std::max(highest, steps[i].l);
        if (i > 0 && steps[i - 1].l < 511) {
            EXPECT_EQ(steps[i].l, steps[i - 1].l + 1) << i;
        }
    }
    EXPECT_EQ(highest, 511);
    EXPECT_EQ(steps.back().longMask, 0) << "the release steps once more";
    EXPECT_EQ(works.tuneL, 511);
}

}  // namespace
