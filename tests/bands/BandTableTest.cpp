/*
 * Checks how a bank's band table goes from its text file into memory and back. Most cases write a
 * file into the TestStation, load it and look at a copy of the table; others edit or save the
 * table and compare the file's exact text. They also fix what happens to bad input: a missing,
 * unreadable or out-of-range table falls back to default limits, and an unreadable file is kept
 * from being overwritten by a save.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bands/Bands.h"
#include "support/TestStation.h"

namespace {

class BandTableFile : public ::testing::Test {
  protected:
    // Returns what LoadTabConfig makes of the header: 1 for !Zib, 2 for !817. A missing or
    // unreadable file gives 0.
    int load(const std::string& text, int bank = 2) {
        station.writeFile(AntennaFileName(bank), text);
        return LoadTabConfig(works, bank);
    }
    TestStation station;
    Works& works = station.works();
};

TEST_F(BandTableFile, RowsWithTheirNumbersAndHeader) {
    // The columns are name, lower and upper bound, ampEnable, ant, atuBypass, att and pwr. The
    // first row ends in CRLF and the second leaves out pwr; both must load, and the comment line
    // must not count as a row.
    EXPECT_EQ(load("!Zib\n; comment\n20m 14000000 14350000 1 2 0 1 12.5\r\n"
                   "40m 0x6ACFC0 033661640 0 3 1 2\n"),
              1);
    const BandTable t = CopyTabAntenna(works);
    ASSERT_EQ(t.count, 2);
    EXPECT_STREQ(t.rows[0].band, "20m");
    EXPECT_EQ(t.rows[0].freqHigh, 14350000);
    EXPECT_EQ(t.rows[0].ampEnable, 1);
    EXPECT_EQ(t.rows[0].ant, 2);
    EXPECT_EQ(t.rows[0].atuBypass, 0);
    EXPECT_EQ(t.rows[0].att, 1);
    EXPECT_FLOAT_EQ(t.rows[0].pwr, 12.5f);
    EXPECT_EQ(t.rows[1].freqLow, 7000000);   // hexadecimal
    EXPECT_EQ(t.rows[1].freqHigh, 7300000);  // octal after a leading 0
    EXPECT_FLOAT_EQ(t.rows[1].pwr, 0.0f);    // missing
    // A load leaves no row selected, since an old index could point into a different table.
    EXPECT_EQ(works.bandRow, -1);
    EXPECT_EQ(load("!817\n"), 2);
}

TEST_F(BandTableFile, TwelfthRowIsIgnored) {
    std::string text = "!Gen\n";
    // Rows b0 to b11 have valid bounds, so only the table's size can drop one: 11 rows fit and b10
    // is the last kept.
    for (int i = 0; i < 12; ++i)
        text += "b" + std::to_string(i) + " " + std::to_string(1000000 * (i + 1)) + " " +
                std::to_string(1000000 * (i + 1) + 500) + " 1 1 0 0 0.0\n";
    load(text);
    const BandTable t = CopyTabAntenna(works);
    EXPECT_EQ(t.count, 11);
    EXPECT_STREQ(t.rows[10].band, "b10");
}

TEST_F(BandTableFile, OverlongNameIsCutAndItsNumbersStillRead) {
    // The name keeps 7 characters. The remaining "gname" has to be skipped, or it would be taken
    // for the lower bound and shift the columns after it.
    load("verylongname 14000000 14350000 1 3 0 2 1.5\n");
    const BandTable t = CopyTabAntenna(works);
    EXPECT_STREQ(t.rows[0].band, "verylon");
    EXPECT_EQ(t.rows[0].freqLow, 14000000);
    EXPECT_EQ(t.rows[0].ant, 3);
    EXPECT_EQ(t.rows[0].att, 2);
}

TEST_F(BandTableFile, ZeroBoundResetsNamesAndLimitsButKeepsSwitches) {
    // Row b has an upper bound of 0. That one bad row replaces the names and limits of the whole
    // table, row a's included, and brings the count to 11.
    load("a 100 200 1 2 0 3 4.0\nb 300 0 1 3 0 1 0.0\n");
    const BandTable t = CopyTabAntenna(works);
    EXPECT_EQ(t.count, 11);
    EXPECT_STREQ(t.rows[0].band, "160m");
    EXPECT_EQ(t.rows[0].freqLow, 1800000);
    EXPECT_EQ(t.rows[1].freqHigh, 4000000);
    EXPECT_EQ(t.rows[0].ant, 2);
    EXPECT_EQ(t.rows[0].att, 3);
    EXPECT_EQ(t.rows[1].ant, 3);
    EXPECT_EQ(t.rows[2].ampEnable, 0);  // cleared by every load
    EXPECT_TRUE(station.log().hasProgress("Error Reinit antenna\n"));
}

TEST_F(BandTableFile, NumberOutOfRangeMakesABadRowLikeAZeroBound) {
    // Each row spoils one field: a power that is not a number, a bound above 2147483647, an
    // attenuator value of twenty digits, a negative bound.
    for (const char* row :
         {"20m 14000000 14350000 1 2 0 1 nan\n", "20m 14000000 3000000000 1 2 0 1 0.0\n",
          "20m 14000000 14350000 1 2 0 99999999999999999999 0.0\n",
          "20m -5 14350000 1 2 0 1 0.0\n"}) {
        // A new station for each row, so that the message logged for an earlier row cannot satisfy
        // the check for this one.
        TestStation fresh;
        Works& w = fresh.works();
        fresh.writeFile(AntennaFileName(2), std::string("!Gen\n") + row);
        LoadTabConfig(w, 2);
        EXPECT_TRUE(fresh.log().hasProgress("Error Reinit antenna\n")) << row;
        EXPECT_EQ(w.tabAntenna[0].freqLow, 1800000) << row;  // the default limits
        EXPECT_FALSE(std::isnan(w.tabAntenna[0].pwr)) << row;
    }
}

TEST_F(BandTableFile, UnreadableFileIsNeverWrittenOver) {
    // A directory under the file's name exists but cannot be read as a file, which differs from a
    // missing file.
    std::filesystem::create_directory(station.file(AntennaFileName(2)));
    EXPECT_EQ(LoadTabConfig(works, 2), 0);
    EXPECT_EQ(works.tabAntennaCount, 11);  // the defaults in memory
    SaveTabConfig(works, 2);
    // The save stops before its first remount, not merely before the write.
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "/opt/set/antenna_b2.txt could not be read: left as it is"));
}

TEST_F(BandTableFile, DeletedFileIsNoLongerHeldFromSaves) {
    works.unreadableFiles.hold(AntennaFileName(2));  // as an unreadable load leaves it
    DeleteFileConf(works, 2, 3);
    // Forgets the commands of the deletion, so that the 2 counted below are the save's own
    // remounts.
    station.shell().clear();
    SaveTabConfig(works, 2);
    EXPECT_EQ(station.shell().commands().size(), 2u);
    EXPECT_EQ(station.readFile(AntennaFileName(2)).substr(0, 5), "!Gen\n");
}

TEST_F(BandTableFile, WithoutHeaderLoadsAsGenericAndSavesWithGen) {
    // Starts from another mode, so that the 0 below shows the load has set it.
    works.ModeWorkIdx = 1;
    station.writeFile(AntennaFileName(3), "20m 14000000 14350000 1 2 0 1 0.0\n");
    LoadAllBankTable(works, 3);
    EXPECT_EQ(works.ModeWorkIdx, 0);
    SaveTabConfig(works, 3);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b3.txt"),
              "!Gen\n20m 14000000 14350000 1 2 0 1 0.0\n");
}

TEST_F(BandTableFile, SaveBeforeAnyLoadWritesGen) {
    works.ModeWorkIdx = -1;
    SaveTabConfig(works, 0);
    EXPECT_EQ(station.readFile("/opt/set/antenna.txt"), "!Gen\n");
    LoadTabConfig(works, 0);  // written as a table with no rows
    EXPECT_EQ(CopyTabAntenna(works).count, 0);
}

TEST_F(BandTableFile, HeaderOnlyGivesNoRowsAndSavesOnlyTheHeader) {
    EXPECT_EQ(load("!Zib\n", 5), 1);
    // A save takes its header from ModeWorkIdx, so this has to agree with the !Zib just loaded.
    works.ModeWorkIdx = 1;
    EXPECT_EQ(CopyTabAntenna(works).count, 0);
    works.freq = 14070000;
    SaveToBank(works, 5, 1);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b5.txt"), "!Zib\n");
}

TEST_F(BandTableFile, MissingFileGivesTheDefaults) {
    // Fills the table with other values first, so that the defaults seen below must come from the
    // failed load.
    load("a 100 200 1 2 0 3 4.0\n");
    EXPECT_EQ(LoadTabConfig(works, 9), 0);
    const BandTable t = CopyTabAntenna(works);
    EXPECT_EQ(t.count, 11);
    EXPECT_STREQ(t.rows[5].band, "20m");
    EXPECT_EQ(t.rows[0].ant, 1);
    EXPECT_EQ(t.rows[0].atuBypass, 1);
}

TEST_F(BandTableFile, SaveToBankStoresThePresentStateInTheRowOfTheFrequency) {
    // Both rows cover the same range; only the first may change in the save.
    load("!Gen\n20m 14000000 14350000 0 1 1 0 0.0\n20x 14000000 14350000 0 1 1 0 0.0\n");
    works.ModeWorkIdx = 0;
    works.freq = 14350000;  // the upper bound belongs to the row; the lower row wins
    works.byPassATU = 0;
    works.Attenuator = 2;
    works.attSel = 2;
    // The last argument is the antenna counted from 0, while the file counts from 1: 2 is stored
    // as 3.
    SaveToBank(works, 2, 2);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b2.txt"),
              "!Gen\n20m 14000000 14350000 1 3 0 2 0.0\n20x 14000000 14350000 0 1 1 0 0.0\n");
    works.attSel = 4;  // standby position of the key
    SaveToBank(works, 2, 2);
    EXPECT_EQ(CopyTabAntenna(works).rows[0].ampEnable, 0);
}

TEST_F(BandTableFile, EditingSteps) {
    // Column 1 wraps from 3 to 0 going up but stops at 0 going down. Columns 2 and 4 toggle, with
    // 5 treated as on. Column 3 runs through 1 to 3 and wraps both ways; an unset 0 becomes 1 in
    // either direction.
    const struct {
        int col;
        int down;
        uint8_t before;
        uint8_t after;
    } cases[] = {
        {1, 1, 0, 0}, {1, 0, 3, 0}, {1, 0, 1, 2}, {1, 1, 2, 1}, {2, 0, 0, 1},
        {2, 1, 1, 0}, {2, 0, 5, 0}, {3, 0, 3, 1}, {3, 1, 1, 3}, {3, 0, 0, 1},
        {3, 1, 0, 1}, {3, 0, 1, 2}, {4, 1, 0, 1}, {4, 0, 1, 0},
    };
    works.editRow = 4;
    for (const auto& c : cases) {
        {
            // The inner braces release the lock before ModifytabAntenna and CopyTabAntenna run.
            std::lock_guard lock(works.tabAntennaMut);
            AntennaRow& r = works.tabAntenna[4];
            // Indexed by the edit column. Slot 0 is empty because column 0 is the power, a float,
            // checked on its own below.
            uint8_t* fields[] = {nullptr, &r.att, &r.ampEnable, &r.ant, &r.atuBypass};
            *fields[c.col] = c.before;
        }
        works.editCol = c.col;
        ModifytabAntenna(works, c.down);
        const AntennaRow r = CopyTabAntenna(works).rows[4];
        const uint8_t fields[] = {0, r.att, r.ampEnable, r.ant, r.atuBypass};
        EXPECT_EQ(fields[c.col], c.after) << "col " << c.col << " from " << int(c.before);
    }
    // Column 0 moves the power by 0.1: two steps up and one down leave 0.1.
    works.editCol = 0;
    ModifytabAntenna(works, 0);
    ModifytabAntenna(works, 0);
    ModifytabAntenna(works, 1);
    EXPECT_NEAR(CopyTabAntenna(works).rows[4].pwr, 0.1f, 1e-6);
}

}  // namespace
