// The keys of the memory table, the save screen and the bank utilities.
#include <gtest/gtest.h>

#include <filesystem>

#include "KeysFixture.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"
#include "ui/PanelState.h"

namespace {

// Adds a check on the station's files to the shared fixture, so a test can tell a stored table
// from one that was never written or has been removed.
class KeysTables : public KeysFixture {
  protected:
    bool exists(const std::string& path) { return std::filesystem::exists(station.file(path)); }
};

// The reset screen's bank runs 0, 1, ... MAXbank ("  ALL"), then 0 again.
TEST_F(KeysTables, TheResetBankRunsUpToAllAndBackToZero) {
    // Four real banks, 0 to 3, plus the value 4 for all of them make five positions. The fourth
    // press reaches 4 and shows "  ALL"; the fifth wraps to 0.
    works().MAXbank = 4;
    works().NumBanco = 0;
    works().screenState = kScreenUtilities;
    shortPress(3);
    ASSERT_EQ(works().screenState, kScreenReset);
    EXPECT_EQ(works().resetBank, 0);
    const char* labels[] = {"    1", "    2", "    3", "  ALL", "    0"};
    for (int i = 0; i < 5; ++i) {
        shortPress(2);
        EXPECT_EQ(works().resetBank, (i + 1) % 5);
        // Called here directly, so the text is built from the current resetBank whether or not the
        // key press redraws it.
        LblRESET(works());
        EXPECT_EQ(GetKeyLabel(kScreenReset, 3), labels[i]);
    }
}

TEST_F(KeysTables, ResettingAllBanksRemovesEveryBanksTable) {
    works().MAXbank = 3;
    for (int bank = 0; bank < 3; ++bank)
        station.writeFile(AntennaFileName(bank), "x\n");
    works().screenState = kScreenReset;
    // A resetBank equal to MAXbank selects all banks; 0 to 2 would select just one.
    works().resetBank = 3;
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenBank);
    for (int bank = 0; bank < 3; ++bank)
        EXPECT_FALSE(exists(AntennaFileName(bank))) << bank;
    EXPECT_EQ(works().bandRow, -1);
}

TEST_F(KeysTables, OriginAndDestinationWrapBelowMaxBankAndStartCopiesTheBank) {
    works().MAXbank = 3;
    // The copy starts from the bank in use, 2. One step up would be 3, which equals MAXbank, so
    // the source wraps to 0.
    works().NumBanco = 2;
    works().screenState = kScreenUtilities;
    shortPress(2);
    ASSERT_EQ(works().screenState, kScreenCopy);
    EXPECT_EQ(works().copyFrom, 2);
    shortPress(2);
    EXPECT_EQ(works().copyFrom, 0);
    works().copyTo = 1;
    shortPress(3);
    EXPECT_EQ(works().copyTo, 2);
    shortPress(3);
    EXPECT_EQ(works().copyTo, 0);
    // The third press moves the destination from 0 to 1, so the copy below runs from bank 0 to
    // bank 1.
    shortPress(3);

    // The source table has to be on disk before the copy; otherwise the comparison at the end
    // would have nothing to match.
    SaveTabConfig(works(), 0);
    ASSERT_TRUE(exists(AntennaFileName(0)));
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenBank);
    EXPECT_EQ(station.readFile(AntennaFileName(1)), station.readFile(AntennaFileName(0)));
}

TEST_F(KeysTables, TheBankScreenMovesOverTheRowsAndOpensACell) {
    works().screenState = kScreenBank;
    works().editRow = 0;
    shortPress(3);
    EXPECT_EQ(works().editRow, kBandRows - 1);
    shortPress(4);
    EXPECT_EQ(works().editRow, 0);
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenTable);
    EXPECT_EQ(works().editCol, 0);
    // Key 2 steps back from column 0 to the last one, 4, and key 3 steps forward again to 0.
    shortPress(2);
    EXPECT_EQ(works().editCol, 4);
    shortPress(3);
    EXPECT_EQ(works().editCol, 0);
}

TEST_F(KeysTables, BackFromACellDropsItsChange) {
    works().NumBanco = 1;
    SaveTabConfig(works(), 1);
    // Kept so the end of the test can show that the abandoned change did not reach the disk
    // either.
    const std::string saved = station.readFile(AntennaFileName(1));
    works().screenState = kScreenBank;
    works().editRow = 2;
    shortPress(6);
    shortPress(4);  // change the power cell
    // Read before key 1 restores the row. If key 4 changed nothing, the final check for 0 would
    // pass for the wrong reason, so this value must differ from 0.
    const float changed = CopyTabAntenna(works()).rows[2].pwr;
    shortPress(1);
    EXPECT_EQ(works().screenState, kScreenBank);
    EXPECT_EQ(works().editCol, -1);
    EXPECT_NE(changed, 0.0f);
    EXPECT_EQ(CopyTabAntenna(works()).rows[2].pwr, 0.0f);
    EXPECT_EQ(station.readFile(AntennaFileName(1)), saved);
}

TEST_F(KeysTables, BackFromTheBankScreenClosesTheMemoryTable) {
    works().screenState = kScreenBank;
    works().viewFlags = kViewFlagMemoryTable;
    works().workView = 1;
    shortPress(1);
    EXPECT_EQ(works().screenState, kScreenMain);
    EXPECT_EQ(works().viewFlags, 0);
    EXPECT_EQ(works().imageName.get(), "img1");
}

// A manual tuning is stored in the chosen bank and antenna, unless the tuner is bypassed.
TEST_F(KeysTables, TheSaveScreenStoresTheTuningButNotABypass) {
    works().MAXbank = 3;
    works().NumBanco = 1;
    works().freq = 14100000;
    works().screenState = kScreenSave;
    works().saveBank = 1;
    works().saveAnt = 2;
    shortPress(2);
    EXPECT_EQ(works().saveBank, 2);
    shortPress(2);
    EXPECT_EQ(works().saveBank, 0);
    // The bank has gone 1, 2, 0 and now goes on to 1 and 2, while key 3 takes the antenna from 2
    // to 0 and 1. The tuning therefore belongs in the table of bank 2, antenna 1.
    shortPress(2);
    shortPress(2);
    shortPress(3);
    EXPECT_EQ(works().saveAnt, 0);
    shortPress(3);
    ASSERT_EQ(works().saveBank, 2);
    ASSERT_EQ(works().saveAnt, 1);

    // In mode 3, the bypass, key 6 still returns to the tune screen, but it raises the hint and
    // writes no table.
    SetMode(works(), 3);
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenTune);
    EXPECT_NE(works().hintFlags & kHintFlagBypassNotSaved, 0);
    EXPECT_FALSE(exists(AtuFileName(2, 1)));

    works().screenState = kScreenSave;
    SetMode(works(), 1);
    SetI(works(), 123);
    SetC(works(), 45);
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenTune);
    ASSERT_TRUE(exists(AtuFileName(2, 1)));
    const TuneTable stored = ReadTuneTableFile(works(), 2, 1);
    // The cell is found through the frequency set at the start, since the table is indexed by
    // frequency and the save screen offers only bank and antenna.
    const TuneCell& cell = stored[AtuIdxSearch(14100000)];
    EXPECT_EQ(cell.valid, 1);
    EXPECT_EQ(cell.l, 123);
    EXPECT_EQ(cell.c, 45);
}

}  // namespace
