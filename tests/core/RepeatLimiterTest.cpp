/*
 * Feeds a RepeatLimiter hand-made times and checks which repeats it admits and the count it
 * returns.
 */
#include "core/RepeatLimiter.h"

#include <gtest/gtest.h>

namespace {

TEST(RepeatLimiter, SaysTheFirstLinesThenOneAWindowWithTheCountWithheld) {
    RepeatLimiter limiter;
    int64_t now = 1000;
    for (int i = 0; i < RepeatLimiter::kFreeLines; ++i)
        EXPECT_EQ(limiter.admit("JOX, ST", now++), 0) << i;
    // A kind of its own is not held back by the other.
    EXPECT_EQ(limiter.admit("JOX, SO 01", now), 0);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(limiter.admit("JOX, ST", now + i), -1);
    // The window runs from the last admitted line, at now - 1. The 500 refusals above and the one
    // just before the window ends make 501.
    const int64_t lastSaid = now - 1;
    EXPECT_EQ(limiter.admit("JOX, ST", lastSaid + RepeatLimiter::kWindowMs - 1), -1);
    EXPECT_EQ(limiter.admit("JOX, ST", lastSaid + RepeatLimiter::kWindowMs), 501);
    EXPECT_EQ(limiter.admit("JOX, ST", lastSaid + RepeatLimiter::kWindowMs + 1), -1);
    EXPECT_EQ(limiter.admit("JOX, ST", lastSaid + 2 * RepeatLimiter::kWindowMs), 1);
}

}  // namespace
