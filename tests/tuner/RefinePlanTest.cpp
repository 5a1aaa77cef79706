// The refinement's plan on made-up SWR surfaces, without the station: each reading is the
// surface at the setting the plan asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "tuner/RefinePlan.h"

namespace {

using Surface = std::function<float(const RefineSetting&)>;

// Runs the plan to its end on a surface; the settings it asked for, in order.
std::vector<RefineSetting> runPlan(const Surface& swr, const RefineStart& start,
                                   RefineReadings& readings, int cap = 2000) {
    std::vector<RefineSetting> asked;
    while (static_cast<int>(asked.size()) < cap) {
        const auto next = RefineNext(readings, start);
        if (!next) break;
        asked.push_back(*next);
        readings.add(*next, swr(*next));
    }
    return asked;
}

struct Best {
    RefineSetting at;
    float swr = 1e9f;
};

Best bestOf(const std::vector<RefineSetting>& asked, const Surface& swr) {
    Best b;
    for (const RefineSetting& s : asked) {
        if (swr(s) < b.swr) b = {s, swr(s)};
    }
    return b;
}

// A narrow valley in one network that runs slanted across C and L to its lowest point, where
// the SWR is 1.05; off the valley it rises, and it is capped at 100 like the readings.
struct Valley {
    const char* name;
    int network;
    int c0, l0;    // the lowest point
    double slope;  // L along the valley floor per step of C
    double steep;  // rise across the valley per step of L off its floor
    double fall;   // rise along its floor per step of C away from the lowest point
    RefineStart start;
    int maxReadings;  // what the plan may take to read SWR 1.1 or better
};

float valleySwr(const Valley& v, const RefineSetting& s) {
    if (s.network != v.network) return 40.0f;
    const double floorL = v.l0 + v.slope * (s.c - v.c0);
    const double across = s.l - floorL, along = s.c - v.c0;
    const double swr = 1.05 + v.steep * across * across + v.fall * along * along;
    return static_cast<float>(std::min(swr, 100.0));
}

const Valley kValleys[] = {
    // Inductor first on a high band: each step of C wants 8 fewer steps of L.
    {"steep slant", 2, 5, 23, -8.0, 0.05, 0.05, {{2, 1}, 1, 55}, 60},
    // Capacitor first on a low band: far up C, L rising slowly with it.
    {"long valley", 1, 79, 450, 0.16, 0.3, 0.002, {{1, 2}, 0, 437}, 200},
    // The match is in the other network than the start's.
    {"other network", 1, 30, 100, 1.0, 0.02, 0.002, {{2, 1}, 12, 60}, 160},
};

TEST(RefinePlan, FollowsASlantedValleyToItsLowestPoint) {
    for (const Valley& v : kValleys) {
        SCOPED_TRACE(v.name);
        const Surface swr = [&](const RefineSetting& s) { return valleySwr(v, s); };
        RefineReadings readings;
        const auto asked = runPlan(swr, v.start, readings);
        const Best best = bestOf(asked, swr);
        EXPECT_EQ(best.at.network, v.network);
        EXPECT_NEAR(best.at.c, v.c0, 1);
        EXPECT_NEAR(best.at.l, v.l0, 1);
        EXPECT_LT(best.swr, 1.1f);
        // A target of 1.1 would have ended the search at the first reading below it.
        const auto first = std::find_if(asked.begin(), asked.end(),
                                        [&](const RefineSetting& s) { return swr(s) < 1.1f; });
        EXPECT_LE(first - asked.begin() + 1, v.maxReadings);
    }
}

TEST(RefinePlan, AStartFarFromAnyMatchFindsTheSmallPitOfIt) {
    // Everything reads 100 but a pit of a few steps around C 0, L 23 in the inductor-first
    // network: no local step from L 112 sees a way down.
    const Surface swr = [](const RefineSetting& s) {
        const int dc = s.c, dl = s.l - 23;
        if (s.network != 2 || dc > 2 || std::abs(dl) > 4) return 100.0f;
        return 1.2f + 0.1f * float(dc * dc + dl * dl);
    };
    RefineReadings readings;
    readings.add({1, 0, 112}, 23.0f);  // the sweeps' best
    const auto asked = runPlan(swr, {{1, 2}, 0, 112}, readings);
    const Best best = bestOf(asked, swr);
    EXPECT_EQ(best.at.network, 2);
    EXPECT_EQ(best.at.c, 0);
    EXPECT_EQ(best.at.l, 23);
}

TEST(RefinePlan, AsksOnlyForSettingsOnTheGridAndNeverTwice) {
    // A surface that falls towards a corner drives the plan against the edges of the grid.
    for (const RefineSetting corner : {RefineSetting{1, 511, 511}, RefineSetting{2, 0, 0}}) {
        const Surface swr = [&](const RefineSetting& s) {
            return 1.0f + 0.01f * float(std::abs(s.c - corner.c) + std::abs(s.l - corner.l)) +
                   (s.network == corner.network ? 0.0f : 0.5f);
        };
        RefineReadings readings;
        const auto asked = runPlan(swr, {{1, 2}, 256, 256}, readings);
        ASSERT_FALSE(asked.empty());
        std::set<std::tuple<int, int, int>> seen;
        for (const RefineSetting& s : asked) {
            EXPECT_TRUE(s.network == 1 || s.network == 2);
            EXPECT_GE(s.c, 0);
            EXPECT_LE(s.c, 511);
            EXPECT_GE(s.l, 0);
            EXPECT_LE(s.l, 511);
            EXPECT_TRUE(seen.insert({s.network, s.c, s.l}).second)
                << s.network << " " << s.c << " " << s.l;
        }
        const Best best = bestOf(asked, swr);
        EXPECT_EQ(best.at.c, corner.c);
        EXPECT_EQ(best.at.l, corner.l);
    }
}

TEST(RefinePlan, TheNextSettingDependsOnTheReadingsAloneAndAFlatSurfaceEnds) {
    const Valley& v = kValleys[0];
    const Surface swr = [&](const RefineSetting& s) { return valleySwr(v, s); };
    RefineReadings all;
    const auto asked = runPlan(swr, v.start, all);
    ASSERT_GT(asked.size(), 10u);
    // Given the first k readings, a fresh plan asks for the k-th setting again.
    for (size_t k : {size_t{0}, size_t{1}, size_t{7}, asked.size() / 2, asked.size() - 1}) {
        RefineReadings prefix;
        for (size_t i = 0; i < k; ++i)
            prefix.add(asked[i], swr(asked[i]));
        const auto next = RefineNext(prefix, v.start);
        ASSERT_TRUE(next.has_value()) << k;
        EXPECT_EQ(next->network, asked[k].network) << k;
        EXPECT_EQ(next->c, asked[k].c) << k;
        EXPECT_EQ(next->l, asked[k].l) << k;
    }
    EXPECT_FALSE(RefineNext(all, v.start).has_value());
    // Where nothing is better than anything, the plan gives up after a bounded number.
    RefineReadings flat;
    const auto flatAsked = runPlan([](const RefineSetting&) { return 100.0f; }, v.start, flat);
    EXPECT_LT(flatAsked.size(), 200u);
    EXPECT_FALSE(RefineNext(flat, v.start).has_value());
}

}  // namespace
