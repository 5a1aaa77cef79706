/*
 * Checks how the frequency in works picks thresholds, a filter and a band row, and which commands
 * that choice queues for the amplifier. The tests write small table files into the test station,
 * load them, set works.freq and call one selection step or the whole pass. Results are read from
 * the fields of works and from the command numbers in the queue. A step sends only what differs
 * from the last selection, so later checks in a test depend on the state that its earlier calls
 * left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "support/TestStation.h"
#include "tuner/TuneMemory.h"

namespace {

// A config row with the given start and thresholds; calibrations of P watts at reading r.
std::string configLine(uint32_t start, double maxPwin, double maxCorrente, double maxRefl,
                       double maxFwd) {
    // The pairs are watts, then reading: 50 W at 3114 forward, 10 W at 1734 reflected and 5 W at
    // 953 input. The last eleven numbers are the ten tune parameters and the step.
    return std::to_string(start) + " 0 50 3114 10 1734 5 953 -0.007 " + std::to_string(maxPwin) +
           " " + std::to_string(maxCorrente) + " " + std::to_string(maxRefl) + " " +
           std::to_string(maxFwd) + " 1 2 3 4 5 6 7 8 9 10 8\n";
}

class Selection : public ::testing::Test {
  protected:
    void SetUp() override { works.running = 1; }
    // Empties the queue while reading it, so a call returns the commands added since the previous
    // call, oldest first. Leaving a call out carries old commands into the next check.
    std::vector<int32_t> queued() {
        std::vector<int32_t> all;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            all.push_back(command);
        return all;
    }
    void config(const std::string& text) {
        station.writeFile("/opt/set/config.txt", text);
        ReadConfigFile(works);
    }
    TestStation station;
    // Refers into station, so it must stay declared after it: members are initialized in the order
    // of declaration.
    Works& works = station.works();
};

// A row has no end of its own and stops just before the next start: 1999999 is still row 0,
// 2000000 is row 1. The last row only closes the one before it, so 3500000 finds no row.
TEST_F(Selection, ConfigRowsCoverUpToTheNextRowsStart) {
    config("; start aux P r ...\n" + configLine(1800000, 5, 10, 10, 50) +
           configLine(2000000, 5, 10, 10, 50) + configLine(3500000, 5, 10, 10, 50));
    EXPECT_EQ(works.confRows, 3);
    const struct {
        int32_t freq;
        int row;
    } cases[] = {{1799999, -1}, {1800000, 0},  {1999999, 0},  {2000000, 1},
                 {3499999, 1},  {3500000, -1}, {30000000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SearchConfigRow(works, c.freq), c.row) << c.freq;
    EXPECT_TRUE(station.log().hasProgress("N row Config File 3 \n"));
    EXPECT_TRUE(station.log().hasProgress("\ttunepar: 1 2, 3 4, 5 6, 7 8, 9 10, step:8\n"));
}

// A coefficient is watts divided by the reading squared, so that watts are the coefficient times a
// reading squared. The start may be written in hexadecimal: 0x1B7740 is 1800000.
TEST_F(Selection, ConfigRowNumbersAndAnEmptyLine) {
    const ConfigRow r = ParseConfigRow("0x1B7740 2000000 50 3114 10 1734 5 953 -0.007 8 12 15 70");
    EXPECT_EQ(r.freqLow, 1800000u);
    EXPECT_FLOAT_EQ(r.kFwd, 50.0f / (3114.0f * 3114.0f));
    EXPECT_FLOAT_EQ(r.kPwin, 5.0f / (953.0f * 953.0f));
    EXPECT_FLOAT_EQ(r.kReflFwd, -0.007f);
    EXPECT_FLOAT_EQ(r.maxFwd, 70.0f);
    EXPECT_EQ(r.step, 0);  // missing

    // An empty last line is a row of zeros that ends the range before it at 0.
    config(configLine(1800000, 5, 10, 10, 50) + "\n");
    EXPECT_EQ(works.confRows, 2);
    EXPECT_EQ(SearchConfigRow(works, 1900000), -1);
}

// The bad rows hold nan, inf, a value past the range of a float (1e39), a start wider than 32
// bits, a negative start and a step too large for its field. A row that is merely short is still
// accepted.
TEST_F(Selection, ConfigRowWithANumberItsFieldCannotHoldIsRefused) {
    const std::string good =
        "1800000 2000000 60 3411 10 1734 5 953 -0.007 8 12 15 70 1 2 3 4 5 6 7 8 9 10 8";
    bool usable = false;
    ParseConfigRow(good, &usable);
    EXPECT_TRUE(usable);
    for (const char* bad :
         {"1800000 2000000 60 3411 10 1734 5 953 -0.007 nan 12 15 70",
          "1800000 2000000 60 3411 10 1734 5 953 -0.007 8 inf 15 70",
          "1800000 2000000 60 3411 10 1734 5 953 -0.007 8 12 15 1e39",
          "0x1FFFFFFFF 2000000 60 3411 10 1734 5 953 -0.007 8 12 15 70",
          "-5 2000000 60 3411 10 1734 5 953 -0.007 8 12 15 70",
          "1800000 2000000 60 3411 10 1734 5 953 -0.007 8 12 15 70 1 2 3 4 5 6 7 8 9 10 "
          "99999999999"}) {
        // Set again before each row, so that a false can only come from this call and not from the
        // row before.
        usable = true;
        ParseConfigRow(bad, &usable);
        EXPECT_FALSE(usable) << bad;
    }
    // The refused row takes no place in the table: the third line becomes confTab[1]. The log
    // counts from 1 and therefore calls the refused line row 2.
    config(good + "\n3500000 0 60 nan 10 1730 5 950 -0.007 8 12 15 70\n" + "7000000 0\n");
    EXPECT_EQ(works.confRows, 2);
    EXPECT_EQ(works.confTab[1].freqLow, 7000000u);
    EXPECT_TRUE(
        station.log().hasSystem(kLogError, "config.txt: row 2 refused, a number out of range"));
}

// Unlike a config row, a refused filter row must keep its index, because the index chooses the
// filter bit. Were it dropped, the second line would move to index 0 and give code 0x01 instead of
// 0x02.
TEST_F(Selection, FilterRowWithANumberOutOfRangeKeepsItsPlaceUnused) {
    station.writeFile("/opt/set/filter.txt", "1500000 99999999999 1\n2000001 4000000 1\n");
    LoadTabFiltri(works);
    EXPECT_EQ(works.tabFiltri[0].enabled, 0);
    EXPECT_EQ(works.tabFiltri[1].enabled, 1);
    EXPECT_EQ(works.tabFiltri[1].freqLow, 2000001u);
    works.freq = 3500000;
    SetFilterFromfreq(works);
    EXPECT_EQ(works.filterCode, 0x02);  // the second line drives the second filter
}

TEST_F(Selection, MissingConfigFile) {
    ReadConfigFile(works);
    EXPECT_EQ(works.confRows, 0);
    EXPECT_TRUE(station.log().hasProgress("Config File not FOUND!!"));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't open /opt/set/config.txt"));
}

// Power grows with the square of the reading, so a limit in watts becomes the square root of watts
// over coefficient. For 70 W forward that is 3114 * sqrt(70 / 50), about 3684.5, cut to 3684.
// Current is linear: 12 / 14.05 * 4096 gives 3498.
TEST_F(Selection, ThresholdsAreTheSquareLawReadingsOfTheRow) {
    config(configLine(14000000, 8, 12, 15, 70) + configLine(14350000, 8, 12, 15, 70));
    works.freq = 14070000;
    SearchCambioSoglie_TS(works);
    const ConfigRow& r = works.confTab[0];
    EXPECT_EQ(works.tsPwin, static_cast<int>(std::sqrt(8.0 / r.kPwin)));
    EXPECT_EQ(works.tsFwd, static_cast<int>(std::sqrt(70.0 / r.kFwd)));
    EXPECT_EQ(works.tsRefl, static_cast<int>(std::sqrt(15.0 / r.kRefl)));
    EXPECT_EQ(works.tsCorrente, 3498);  // 12 A of 14.05 A in 4096 counts
    EXPECT_NEAR(works.tsFwd, 3684, 1);
    EXPECT_EQ(works.confRow, 0);
    EXPECT_EQ(queued(), std::vector<int32_t>{22});
    EXPECT_TRUE(station.log().hasProgress("Soglia TS (freq 14070000):\n"));

    SearchCambioSoglie_TS(works);  // same row: not sent again
    EXPECT_TRUE(queued().empty());
    works.confRow = -1;  // the end of a tuning asks for them again
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(queued(), std::vector<int32_t>{22});
}

// 800 W input would need a reading of about 12054, far past the 4095 limit. The zeros in the
// second row do no harm, as it only ends the first.
TEST_F(Selection, ThresholdsPastTheConverterAreCapped) {
    config(configLine(14000000, 800, 15, 1500, 7000) + configLine(14350000, 0, 0, 0, 0));
    works.freq = 14070000;
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(works.tsPwin, 4095);
    EXPECT_EQ(works.tsFwd, 4095);
    EXPECT_EQ(works.tsRefl, 4095);
    EXPECT_EQ(works.tsCorrente, 4095);  // 15 A is past the 14.05 A full scale
    EXPECT_EQ(ThresholdCounts(4095.9), 4095);
    // Not a number gives the highest count, while a negative value gives 0.
    EXPECT_EQ(ThresholdCounts(NAN), 4095);
    EXPECT_EQ(ThresholdCounts(-1), 0);
}

TEST_F(Selection, WithoutConfigTheDefaultsGoOutOnce) {
    // Differs from the default, so the check below proves that the call wrote it.
    works.tsPwin = 1;
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(works.tsPwin, 4095);
    EXPECT_EQ(works.tsFwd, 4095);
    EXPECT_EQ(works.tsRefl, 1500);
    EXPECT_EQ(works.tsCorrente, 3700);
    EXPECT_EQ(works.confRow, 0);
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(queued(), std::vector<int32_t>{22});
}

// The defaults also leave confRow at 0, the index of the first real row. The row number alone thus
// can't tell the two apart: moving from 0 Hz to 1850000 must send the thresholds again although
// confRow stays 0.
TEST_F(Selection, DefaultsAtFrequencyZeroDoNotHideTheFirstRow) {
    config(configLine(1800000, 8, 12, 15, 70) + configLine(2000000, 8, 12, 15, 70));
    works.freq = 0;
    SearchCambioSoglie_TS(works);
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(queued(), std::vector<int32_t>{22});
    works.freq = 1850000;
    SearchCambioSoglie_TS(works);
    EXPECT_EQ(works.confRow, 0);
    EXPECT_EQ(queued(), std::vector<int32_t>{22});
    EXPECT_NEAR(works.tsFwd, 3684, 1);
}

// The code has one bit set, at the index of the first enabled row that holds the frequency: row 1
// gives 0x02, row 3 gives 0x08. The heading line takes no index.
TEST_F(Selection, FilterChoice) {
    station.writeFile("/opt/set/filter.txt",
                      "; low high enabled\n7000000 7300000 2\n7000000 7300000 1\n"
                      "7000000 7300000 1\n0x1B7740 2000000 1\n");
    LoadTabFiltri(works);
    EXPECT_TRUE(station.log().hasProgress("Filter 3 1800000,2000000,1\n"));
    const struct {
        int32_t freq;
        uint8_t code;
        bool sent;
    } cases[] = {
        {7300000, 0x02, true},   // upper bound inside; row 0 (enabled 2) never; row 1 wins
        {7100000, 0x02, false},  // same filter: nothing
        {1800000, 0x08, true},
        {14000000, 0x08, false},  // outside every row: unchanged
    };
    for (const auto& c : cases) {
        works.freq = c.freq;
        SetFilterFromfreq(works);
        EXPECT_EQ(works.filterCode, c.code) << c.freq;
        EXPECT_EQ(queued().size(), c.sent ? 1u : 0u) << c.freq;
    }
    EXPECT_TRUE(station.log().hasProgress(">>>>>>>>>>>>>>> SET FILTER: 2!!\n"));
}

TEST_F(Selection, MissingFilterFile) {
    LoadTabFiltri(works);
    EXPECT_TRUE(station.log().hasProgress("Filter File not FOUND!!\n"));
    SetFilterFromfreq(works);
    EXPECT_TRUE(queued().empty());
}

class BandRowPass : public Selection {
  protected:
    void table(const std::string& rows) {
        station.writeFile("/opt/set/antenna_b1.txt", "!Gen\n" + rows);
        LoadTabConfig(works, 1);
    }
    // Stores under the antenna selected at the time of the call, so a test must select its antenna
    // first.
    void storeTune(int index, int c, int l) {
        TuneCell cell;
        cell.valid = 1;
        cell.mode = 1;
        cell.c = static_cast<uint16_t>(c);
        cell.l = static_cast<uint16_t>(l);
        SaveTuneValsuTabRam(cell, index, works.antenna, works);
    }
};

// In the lists, 7 is the antenna, 40 the tuner word, 19 operate, 14 the attenuator, 39 tuner
// bypass and 20 standby. The antenna column counts from 1 and works.antenna from 0, so 2 in the
// row becomes 1.
TEST_F(BandRowPass, RowSwitchesGoOutOnlyWhereTheyDiffer) {
    table("40m 7000000 7300000 1 2 0 1 0.0\n20m 14000000 14350000 0 0 1 0 0.0\n");
    works.byPassAmpl = 1;
    works.freq = 7100000;
    GestioneAntennaAutomatica(works);
    EXPECT_EQ(works.bandRow, 0);
    EXPECT_EQ(works.antenna, 1);
    EXPECT_EQ(works.Attenuator, 1);
    EXPECT_EQ(works.attSel, 1);
    EXPECT_EQ(queued(), (std::vector<int32_t>{7, 40, 19, 14}));  // nothing stored: cleared word

    // Marks the amplifier as in line by hand, since no status reply does it here. Left at 1, it
    // would differ from the row again and operate would be repeated.
    works.byPassAmpl = 0;
    storeTune(AtuIdxSearch(7150000), 50, 60);
    works.freq = 7200000;  // same band: only the tuner, now from memory
    GestioneAntennaAutomatica(works);
    EXPECT_EQ(queued(), std::vector<int32_t>{27});

    works.freq = 14000000;  // ant 0 keeps the antenna; tuner bypassed; standby
    GestioneAntennaAutomatica(works);
    EXPECT_EQ(works.antenna, 1);
    EXPECT_EQ(queued(), (std::vector<int32_t>{39, 20}));
    EXPECT_TRUE(station.log().hasProgress("TABLE CONFIG : BYPASS 1 (1)\n"));

    works.freq = 10120000;  // no row
    GestioneAntennaAutomatica(works);
    // 100 marks a frequency outside the table, distinct from the -1 that asks for a new pass.
    EXPECT_EQ(works.bandRow, 100);
    EXPECT_TRUE(queued().empty());
}

TEST_F(BandRowPass, NoTunerCommandWhileASearchRuns) {
    table("40m 7000000 7300000 1 1 0 0 0.0\n");
    works.byPassAmpl = 0;
    // A running search owns the tuner, so both the row pass and a direct load must hold back their
    // tuner command until tuneState is 0 again.
    works.tuneState = 1;
    works.freq = 7100000;
    GestioneAntennaAutomatica(works);
    EXPECT_TRUE(queued().empty());
    GestioneLoadTuneVal(works, 0);
    EXPECT_TRUE(queued().empty());
    works.tuneState = 0;
    GestioneLoadTuneVal(works, 0);  // nothing stored, no clear: bypass
    EXPECT_EQ(queued(), std::vector<int32_t>{39});
}

// Only the tuner bypass goes out. The amplifier is already in standby, and neither the 7 nor the 9
// leads to a command.
TEST_F(BandRowPass, AntennaOutsideOneToThreeIsLeftAlone) {
    table("40m 7000000 7300000 0 7 1 9 0.0\n");
    works.byPassAmpl = 1;
    works.Attenuator = 2;
    works.freq = 7100000;
    GestioneAntennaAutomatica(works);
    EXPECT_EQ(works.antenna, 0);
    EXPECT_EQ(queued(), std::vector<int32_t>{39});
}

// The order is fixed: frequency, filter, thresholds, then the switches of the row. With no config
// loaded, the thresholds sent are the defaults.
TEST_F(BandRowPass, PassSendsFrequencyFilterThresholdsAndTheRow) {
    station.writeFile("/opt/set/filter.txt", "7000000 7300000 1\n");
    LoadTabFiltri(works);
    table("40m 7000000 7300000 1 2 0 1 0.0\n");
    works.ModeWorkIdx = 1;
    works.byPassAmpl = 1;
    works.freq = 7100000;
    ASSERT_TRUE(SelectionPassDue(works));
    SelectionPass(works);
    EXPECT_EQ(queued(), (std::vector<int32_t>{9, 28, 22, 7, 40, 19, 14}));
    EXPECT_EQ(works.lastFreq, 7100000);
    EXPECT_FALSE(SelectionPassDue(works));

    // The move stays within the same filter, thresholds and row, so just the frequency and the
    // tuner word follow.
    works.byPassAmpl = 0;
    works.freq = 7105000;
    ASSERT_TRUE(SelectionPassDue(works));
    SelectionPass(works);
    EXPECT_EQ(queued(), (std::vector<int32_t>{9, 40}));

    works.ModeWorkIdx = 0;
    // Makes a pass due although the frequency has not changed.
    works.bandRow = -1;  // a table load asks for the pass again
    ASSERT_TRUE(SelectionPassDue(works));
    SelectionPass(works);
    EXPECT_EQ(queued(), std::vector<int32_t>{40});
}

}  // namespace
