/*
 * Pins down the mapping between a frequency in Hz and its cell index in the tune memory, in both
 * directions. Stored tunes are filed by this index, so a shift in it would attach them to other
 * frequencies.
 */
#include <gtest/gtest.h>

#include "tuner/TuneMemory.h"

namespace {

TEST(TuneIndex, FrequenciesToIndexes) {
    // The search does not clamp: 71475000 lies half a 50 kHz step above cell 4999 (71450000) and
    // gives 5000, which is past the last cell.
    const struct {
        int32_t freq;
        int index;
    } cases[] = {
        {14070000, 3117}, {1799000, 900},   {1801000, 901}, {7152500, 2131},
        {54000000, 4649}, {54000001, 4650}, {0, 0},         {71475000, 5000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtuIdxSearch(c.freq), c.index) << c.freq;
}

TEST(TuneIndex, SegmentBoundsOfAFrequency) {
    int32_t lower = 0, upper = 0;
    int first = 0, end = 0;
    EXPECT_EQ(AtuIdxSearch(14070000, lower, upper, first, end), 3117);
    EXPECT_EQ(lower, 14000000);
    EXPECT_EQ(upper, 14350000);
    EXPECT_EQ(first, 3110);
    EXPECT_EQ(end, 3145);

    AtuIdxSearch(60000000, lower, upper, first, end);  // above the table: its last segment
    EXPECT_EQ(first, 4569);
    EXPECT_EQ(end, 4649);
}

TEST(TuneIndex, IndexesToFrequenciesAndBack) {
    EXPECT_EQ(AtuFreqfromIdx(3117), 14070000);
    EXPECT_EQ(AtuFreqfromIdx(900), 1800000);
    EXPECT_EQ(AtuFreqfromIdx(4649), 54000000);
    for (int index = 0; index <= 4649; ++index)
        ASSERT_EQ(AtuIdxSearch(static_cast<int32_t>(AtuFreqfromIdx(index))), index);
}

// Cell 4650 answers 54000001 because 54000000 already belongs to 4649 and would read back as that
// cell.
TEST(TuneIndex, IndexesAboveTheTableIndexBackToThemselves) {
    // The memory file's frequency column must read back as the cell it was written from.
    EXPECT_EQ(AtuFreqfromIdx(4650), 54000001);
    EXPECT_EQ(AtuFreqfromIdx(4651), 54050000);
    EXPECT_EQ(AtuFreqfromIdx(4999), 71450000);
    for (int index = 4650; index < kTuneCells; ++index)
        ASSERT_EQ(AtuIdxSearch(static_cast<int32_t>(AtuFreqfromIdx(index))), index);
    EXPECT_EQ(AtuFreqfromIdx(-1), 0);
}

}  // namespace
