/*
 * Draws fault boxes into the draw buffer and reads pixels back to judge place, colour and text.
 * The fixture opens the screen, loads the fonts, defines seven faults and blackens the buffer.
 * Each test then lists the current faults by code and calls the drawing, so untouched pixels stay
 * black.
 */
#include "faults/FaultBoxes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "display/DisplayFixture.h"
#include "display/TTF.h"

namespace {

// Left and right edge of each slot. Neighbours are 3 pixels apart, and the first box is 5 pixels
// narrower than the rest.
constexpr int kSlotX[6][2] = {{5, 130}, {133, 263}, {266, 396}, {399, 529}, {532, 662}, {665, 795}};

class FaultBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        LoadStationFonts(works);
        // The second argument decides the colour the tests expect: 1 and 3 give red, 0 and 4
        // orange.
        define(1, 3, "HI SWR", "error");
        define(4, 4, "Comm", "warn ");
        define(8, 4, "ZIB EXTIO", "warning");
        define(9, 0, "Audio read", "warning");
        define(12, 4, "Auto Tune", "timeout");
        define(16, 4, "Micro Reset", "warning");
        define(22, 1, "2-High", "temperature");
        station.fill(station.fb().draw, 0, 0, 0);
    }
    void define(int code, uint8_t flags, const char* line1, const char* line2) {
        works.faultTab[code].flags = flags;
        // The last byte is left as it was, so it must already be zero for a text of full length to
        // end.
        std::strncpy(works.faultTab[code].line1, line1, sizeof works.faultTab[code].line1 - 1);
        std::strncpy(works.faultTab[code].line2, line2, sizeof works.faultTab[code].line2 - 1);
    }
    void list(std::initializer_list<int> codes) {
        works.faultCount = 0;
        for (int code : codes)
            works.faultList[works.faultCount++] = code;
    }
    std::vector<int> rgb(int x, int y) {
        // The buffer keeps blue first; the result is turned round to red, green, blue.
        const uint8_t* p = station.pixel(station.fb().draw, x, y);
        return {p[2], p[1], p[0]};
    }
    // Whether a slot's box shows text: near-white pixels inside its text rows.
    bool hasText(int slot) {
        int light = 0;
        // Blue above 200 marks white, since both fills and the background have blue 0. Starting 3
        // pixels inside the edge keeps the outline out of the count.
        for (int y = 374; y < 412; ++y)
            for (int x = kSlotX[slot][0] + 3; x < kSlotX[slot][0] + 110; ++x)
                light += rgb(x, y)[2] > 200;
        return light > 30;
    }

    DisplayStation station;
    Works& works = station.works();
    const std::vector<int> red{255, 30, 0}, orange{250, 150, 0}, white{255, 255, 255},
        black{0, 0, 0};
};

TEST_F(FaultBoxes, EachFaultIsABoxInItsColourWithAWhiteOutlineAndTwoLines) {
    list({1, 4, 22});
    DrawError(works);
    const std::vector<int> fills[] = {red, orange, red};
    for (int slot = 0; slot < 3; ++slot) {
        const int x1 = kSlotX[slot][0], x2 = kSlotX[slot][1];
        EXPECT_EQ(rgb(x2 - 3, 372), fills[slot]) << slot;  // clear of the texts
        EXPECT_EQ(rgb(x2 - 3, 414), fills[slot]);
        EXPECT_EQ(rgb(x1, 370), white);
        EXPECT_EQ(rgb(x1, 415), white);
        EXPECT_EQ(rgb(x2, 392), white);
        EXPECT_EQ(rgb(x2, 415), white);
        EXPECT_EQ(rgb(x1 + 40, 370), white);
        EXPECT_EQ(rgb(x1 + 40, 415), white);
        // One pixel above and one below the outline, to show that the box ends there.
        EXPECT_EQ(rgb(x1 + 40, 369), black);
        EXPECT_EQ(rgb(x1 + 40, 416), black);
        EXPECT_TRUE(hasText(slot));
    }
    EXPECT_EQ(rgb(kSlotX[3][0] + 20, 390), black);  // slots past the list stay empty
    EXPECT_EQ(rgb(kSlotX[5][1] - 3, 372), black);
}

TEST_F(FaultBoxes, SevenFaultsShowTheSixMostRecent) {
    // The six that remain are 4, 8, 9, 12, 16 and 1, so only the last slot is red. Had 22 stayed,
    // the first would be red.
    list({22, 4, 8, 9, 12, 16, 1});  // the red 22 is the oldest and drops out
    DrawError(works);
    // 9 (third from the left) has no flag bits: orange as well.
    const std::vector<int> fills[] = {orange, orange, orange, orange, orange, red};
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(rgb(kSlotX[slot][1] - 3, 372), fills[slot]) << slot;
        EXPECT_TRUE(hasText(slot));
    }
}

TEST_F(FaultBoxes, NothingWhileAPageIsShownOrTheListIsEmpty) {
    const auto empty = station.drawCopy();
    list({});
    DrawError(works);
    EXPECT_EQ(station.drawCopy(), empty);
    list({1});
    // The list still holds a fault, so only the page flag can keep the box away.
    works.viewFlags = kViewFlagMemoryTable;
    DrawError(works);
    EXPECT_EQ(station.drawCopy(), empty);
}

TEST_F(FaultBoxes, OneBoxForAPositionOfTheList) {
    list({4, 1});
    // Positions count from 0: position 1 is the second code, fault 1, hence red.
    DrawTastoErrore(works, 300, 420, 1);
    EXPECT_EQ(rgb(417, 372), red);
    EXPECT_EQ(rgb(300, 380), white);
    EXPECT_EQ(rgb(421, 370), black);  // the top line ends at x2
    const auto drawn = station.drawCopy();
    DrawTastoErrore(works, 300, 420, 2);  // past the list: nothing
    EXPECT_EQ(station.drawCopy(), drawn);
}

}  // namespace
