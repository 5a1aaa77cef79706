// The reach study in its short form: fewer loads than the README's table, the same program.
#include <gtest/gtest.h>

#include <cstdio>

#include "reach/ReachStudy.h"

namespace {

TEST(ReachStudy, TheLoadsComeBackTheSameFromTheirSeed) {
    const auto a = DrawReachLoads(20, 60), b = DrawReachLoads(20, 60), c = DrawReachLoads(21, 60);
    const auto longer = DrawReachLoads(20, 240);
    ASSERT_EQ(a.size(), 60u);
    int fixed = 0, differ = 0;
    int kinds[3] = {0, 0, 0};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name(), b[i].name());
        // A longer study begins with the loads of the short one.
        EXPECT_EQ(a[i].name(), longer[i].name());
        differ += a[i].name() != c[i].name();
        fixed += a[i].fixed;
        if (!a[i].fixed) ++kinds[static_cast<int>(a[i].kind)];
        EXPECT_GE(a[i].hz, 1800000);
        EXPECT_LE(a[i].hz, 54000000);
    }
    EXPECT_GT(fixed, 0);
    for (int k : kinds)
        EXPECT_GT(k, 5);
    // Another seed draws other antennas and frequencies; the fixed loads stay.
    EXPECT_EQ(differ, 60 - fixed);
}

TEST(ReachStudy, TheRefinementReachesWhatTheGridReachesInTheShortForm) {
    const auto rows = RunReachStudy(DrawReachLoads(20, 60), 1.5f, 4);
    const ReachFigures f = SumUpReach(rows);
    std::printf("%s", ReachTable(f).c_str());
    EXPECT_EQ(f.notEnded, 0);
    EXPECT_EQ(f.refinedWorse, 0);
    ASSERT_GT(f.gridTo15, 30);
    // The search as given reaches well under two thirds of what it could; the refinement 95 %.
    EXPECT_LT(f.givenReach * 3, f.gridTo15 * 2);
    EXPECT_GE(f.refinedReach * 100, f.gridTo15 * 95);
    EXPECT_LT(f.refinedMedian, 200);
    for (const ReachRow& r : rows) {
        SCOPED_TRACE(r.load.name());
        // Neither tune can beat the whole grid, nor may it run past the reading limit.
        EXPECT_GE(r.given.swr, r.grid.swr - 1e-9);
        EXPECT_GE(r.refined.swr, r.grid.swr - 1e-9);
        EXPECT_LE(r.refined.readings, 600);
    }
}

}  // namespace
