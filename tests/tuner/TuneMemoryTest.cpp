/*
 * Drives the tune memory through its full circle: a setting is stored as a cell per antenna and
 * frequency index, written to a text file per bank and antenna, read back, and recalled into the
 * tuner word for the current frequency. The fixture's station stands in for the file tree, the
 * shell and the logs, so the tests can check the remount commands and the messages as well as the
 * cells. Much of the weight is on refusal: bad rows, unreadable files and failed remounts must
 * neither reach the tuner nor damage a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "support/TestStation.h"
#include "tuner/TuneMemory.h"

namespace {

class TuneMemory : public ::testing::Test {
  protected:
    void SetUp() override { works.running = 1; }

    // Puts a cell straight into the table in memory, with no file involved. The antenna counts
    // from 0, while the file names count from 1.
    void store(int index, int c, int l, int mode, int antenna = 0) {
        TuneCell cell;
        cell.valid = 1;
        cell.mode = static_cast<uint8_t>(mode);
        cell.c = static_cast<uint16_t>(c);
        cell.l = static_cast<uint16_t>(l);
        SaveTuneValsuTabRam(cell, index, antenna, works);
    }

    // The station must be declared before the reference below, which is bound to its Works during
    // construction.
    TestStation station;
    Works& works = station.works();
};

// At index 3118 the cells 3116 and 3120 are both two steps away, and the lower one wins. Cell mode
// 1 comes back as kTuneModeCL and mode 2 as kTuneModeLC.
TEST_F(TuneMemory, RecallTakesTheNearestCellAndTiesGoToTheLowerIndex) {
    store(3116, 100, 20, 1);
    store(3120, 200, 30, 2);
    works.freq = 14075000;  // index 3118, two steps from both
    LoadTuneFromMEM(works, 0);
    EXPECT_EQ(works.tuneC, 100);
    EXPECT_EQ(works.tuneL, 20);
    EXPECT_EQ(works.tuneVal.load() & kTuneModeMask, kTuneModeCL);
    EXPECT_TRUE(station.log().hasProgress(
        ">>>>>>>>>>>>>>> MEMTUNE: load a Tune for 14075000 idx:3116 -> C 100 I 20!!\n"));

    works.freq = 14090000;  // index 3119: 3120 is nearer
    LoadTuneFromMEM(works, 0);
    EXPECT_EQ(works.tuneC, 200);
    EXPECT_EQ(works.tuneVal.load() & kTuneModeMask, kTuneModeLC);
}

// The segment of 14.075 MHz runs from 3110 up to but not including 3145, so both stored cells sit
// one step outside it. Recall must then leave the tuner word as it was.
TEST_F(TuneMemory, NothingIsBorrowedFromAnotherSegment) {
    store(3145, 100, 20, 1);  // first index of segment 12, just above 20 m
    store(3109, 100, 20, 1);  // last of segment 10
    works.freq = 14075000;
    works.tuneVal = kTuneModeLC | 0x22;
    int32_t lower = 0, upper = 0;
    int first = 0, end = 0;
    const int index = AtuIdxSearch(works.freq, lower, upper, first, end);
    EXPECT_EQ(SearchBestTune(works, index, first, end, 0), -1);
    // The result is 1 although the segment holds no cell, so 1 must not be read as "found".
    EXPECT_EQ(EsisteTuneValInTabRam(works, index, first, end, 0), 1);
    LoadTuneFromMEM(works, 0);
    EXPECT_EQ(works.tuneVal.load(), kTuneModeLC | 0x22);
    EXPECT_EQ(EsisteTuneValInTabRam(works, index, first, end, 1), 1);  // other antenna
}

// The last valid antenna is 2, so 3 is refused just like the indexes 5000 and -1. A load from
// outside gives an empty cell.
TEST_F(TuneMemory, CellsOutsideTheTableAreIgnored) {
    store(5000, 1, 1, 1);
    store(-1, 1, 1, 1);
    store(10, 1, 1, 1, 3);
    TuneCell cell;
    LoadTuneValFromTabRam(cell, 5000, 0, works);
    EXPECT_EQ(cell.valid, 0);
    LoadTuneValFromTabRam(cell, 10, 3, works);
    EXPECT_EQ(cell.valid, 0);
}

// L stands before C in the file: 40 is L and 120 is C. Mode 3 stays in the table as read and is
// turned into capacitor first only at recall, with the tuner left in line.
TEST_F(TuneMemory, FileLineWithBypassModeRecallsCapacitorFirst) {
    station.writeFile("/opt/set/atu_ant2_b7.txt", "; memory\n3117 14070000 1 3 40 120\r\n");
    LoadTabAtu(works, 7, 1);
    {
        std::lock_guard lock(works.tabAtuMut);
        EXPECT_EQ(works.tabAtu[1][3117].mode, 3);  // stored as read
    }
    works.freq = 14070000;
    LoadTuneFromMEM(works, 1);
    EXPECT_EQ(works.tuneVal.load() & kTuneModeMask, kTuneModeCL);
    EXPECT_EQ(works.tuneC, 120);
    EXPECT_EQ(works.tuneL, 40);
    EXPECT_EQ(works.byPassATU, 0);
}

TEST_F(TuneMemory, WholeFileIsReadAndBadIndexesAreSkipped) {
    std::string text;
    // The frequency column is 0 here and the rows still load, because the index alone places a
    // cell.
    for (int i = 0; i < 30; ++i)
        text += std::to_string(2100 + i) + " 0 1 2 " + std::to_string(i) + " 7\n";
    text += "5000 0 1 1 1 1\n-4 0 1 1 1 1\n";
    station.writeFile("/opt/set/atu_ant1.txt", text);
    // If the reload merged instead of replacing, the count below would be 31.
    store(10, 1, 1, 1);  // an old cell goes with the reload
    LoadTabAtu(works, 0, 0);
    std::lock_guard lock(works.tabAtuMut);
    int stored = 0;
    for (const TuneCell& cell : works.tabAtu[0])
        stored += cell.valid != 0;
    EXPECT_EQ(stored, 30);
    EXPECT_EQ(works.tabAtu[0][2129].l, 29);
    EXPECT_TRUE(station.log().hasProgress("LoadTabAtu Errore idx\n"));
}

// The long number exceeds even 64 bits. In the L column the row is refused under its index; in the
// index column there is no usable index to name, so the general index error is logged. The good
// row before them still loads.
TEST_F(TuneMemory, LineWithANumberBeyondItsFieldIsRefused) {
    station.writeFile("/opt/set/atu_ant1.txt",
                      "3117 14070000 1 1 40 120\n"
                      "3118 14080000 1 1 99999999999999999999 120\n"
                      "99999999999999999999 0 1 1 1 1\n");
    LoadTabAtu(works, 0, 0);
    TuneCell cell;
    LoadTuneValFromTabRam(cell, 3117, 0, works);
    EXPECT_EQ(cell.valid, 1);
    // The same variable still holds the valid cell 3117, so the load has to overwrite it for an
    // empty cell too.
    LoadTuneValFromTabRam(cell, 3118, 0, works);
    EXPECT_EQ(cell.valid, 0);
    EXPECT_TRUE(station.log().hasProgress("LoadTabAtu: line of idx 3118 refused\n"));
    EXPECT_TRUE(station.log().hasProgress("LoadTabAtu Errore idx\n"));
}

// A cell is valid 0 or 1, a mode 0..3 and C and L 0..511: anything else would go out as a
// wrapped tuner word on the next recall. Each bad row is refused on its own, with its line.
TEST_F(TuneMemory, RowOutsideItsRangesIsRefused) {
    const struct {
        const char* row;
        bool kept;
    } rows[] = {
        {"3110 14000000 1 1 511 511", true}, {"3111 14010000 1 0 0 0", true},
        {"3112 14020000 1 3 40 120", true},  {"3113 14030000 0 2 40 120", true},
        {"3114 14040000 1 1 40 512", false}, {"3115 14050000 1 1 512 120", false},
        {"3116 14060000 1 1 40 -1", false},  {"3117 14070000 1 1 -1 120", false},
        {"3118 14080000 1 4 40 120", false}, {"3119 14090000 1 -1 40 120", false},
        {"3120 14100000 2 1 40 120", false}, {"3121 14110000 -1 1 40 120", false},
    };
    std::string text = "; index freq valid mode l c\n";
    for (const auto& r : rows)
        text += std::string(r.row) + "\n";
    station.writeFile("/opt/set/atu_ant2.txt", text);
    LoadTabAtu(works, 0, 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].row);
        const int index = 3110 + static_cast<int>(i);
        TuneCell cell;
        {
            std::lock_guard lock(works.tabAtuMut);
            cell = works.tabAtu[1][index];
        }
        // Row 3113 has valid 0 and is within its ranges, so it is accepted without an error but
        // gives no usable tune.
        const bool valid = rows[i].kept && index != 3113;  // 3113 is a kept empty cell
        EXPECT_EQ(cell.valid != 0, valid);
        // The heading is row 1 and i counts from 0, hence i + 2: the first refused entry, 3114 at
        // i = 4, is reported as row 6.
        const std::string line =
            "atu_ant2.txt: row " + std::to_string(i + 2) + " refused, a number out of range";
        EXPECT_EQ(station.log().hasSystem(kLogError, line), !rows[i].kept);
    }
}

// The wrapped word of a refused row never reaches the tuner: recall finds no setting.
TEST_F(TuneMemory, RefusedRowIsNeverRecalled) {
    station.writeFile("/opt/set/atu_ant1.txt", "3117 14070000 1 1 1000 1000\n");
    LoadTabAtu(works, 0, 0);
    // The preset word acts as a marker: recall leaves it alone when it finds no cell, so any
    // change would show that the refused row got through.
    works.tuneVal = kTuneModeLC;
    works.freq = 14070000;
    LoadTuneFromMEM(works, 0);
    EXPECT_EQ(works.tuneVal.load(), kTuneModeLC);
}

// A memory file that is there but cannot be read (a folder in its place here) is not
// replaced by the empty table plus the next stored tune.
TEST_F(TuneMemory, UnreadableFileIsNeverWrittenOver) {
    // A folder exists but fails on reading, which sets this case apart from a missing file, where
    // the table is simply emptied.
    std::filesystem::create_directory(station.file("/opt/set/atu_ant1_b2.txt"));
    LoadTabAtu(works, 2, 0);
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "can't read /opt/set/atu_ant1_b2.txt: Is a directory (error 21)"));
    store(3117, 1, 1, 1);
    SaveTabAtu(works, 2, 0);
    // No command at all means the save gave up before it even remounted the folder writable.
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "/opt/set/atu_ant1_b2.txt could not be read: left as it is"));
    SaveTabAtu(works, 3, 0);  // another bank's file is written as ever
    // The two commands are the remount to read-write and the one back to read-only.
    EXPECT_EQ(station.shell().commands().size(), 2u);
}

// A bank without a file starts with an empty table, so tunes loaded or stored earlier do not carry
// over into it.
TEST_F(TuneMemory, MissingFileEmptiesTheTable) {
    store(3117, 1, 1, 1);
    LoadTabAtu(works, 4, 0);
    TuneCell cell;
    LoadTuneValFromTabRam(cell, 3117, 0, works);
    EXPECT_EQ(cell.valid, 0);
}

// Antenna 2 and bank 3 give the name atu_ant3_b3, and kTuneModeLC is written as mode 2. The folder
// is writable only between the two mount commands.
TEST_F(TuneMemory, StoreAtTheTopOfSixMetresWritesItsLine) {
    works.freq = 54000000;
    works.tuneVal = kTuneModeLC;
    SetC(works, 300);
    SetI(works, 12);
    InsertTuneToMem(works, 3, 2);
    EXPECT_EQ(station.readFile("/opt/set/atu_ant3_b3.txt"), "4649 54000000 1 2 12 300\n");
    EXPECT_TRUE(station.log().hasProgress("-------------- Save TuneVal C:300, L:12, M:2\n"));
    EXPECT_EQ(station.shell().commands(),
              (std::vector<std::string>{"mount -o remount defaults,rw /opt/set",
                                        "mount -v -n -o remount -r /opt/set"}));

    // And it comes back from the file as it was stored.
    LoadTabAtu(works, 3, 2);
    TuneCell cell;
    LoadTuneValFromTabRam(cell, 4649, 2, works);
    EXPECT_EQ(cell.c, 300);
    EXPECT_EQ(cell.l, 12);
}

TEST_F(TuneMemory, FailedRemountWritesNothingAndKeepsTheCell) {
    station.writeFile("/opt/set/atu_ant1_b2.txt", "2100 7000000 1 1 5 5\n");
    // The faked remount fails with error 30. The test folder itself stays writable, so an
    // unchanged file shows that the write was skipped and did not merely fail.
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, ""});
    works.freq = 7000000;
    works.tuneVal = kTuneModeCL;
    SetC(works, 9);
    InsertTuneToMem(works, 2, 0);
    EXPECT_EQ(station.readFile("/opt/set/atu_ant1_b2.txt"), "2100 7000000 1 1 5 5\n");
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    TuneCell cell;
    LoadTuneValFromTabRam(cell, 2100, 0, works);
    // The new C of 9 is kept in memory although the file still says 5, so the tune remains usable
    // until the table is reloaded.
    EXPECT_EQ(cell.c, 9);
}

// The same message goes to two places: the system log, checked in the test before, and the
// progress output, checked here.
TEST_F(TuneMemory, FailedRemountIsReportedOnStandardErrorWithTheErrorNumberOfTheMount) {
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, ""});
    works.freq = 7000000;
    works.tuneVal = kTuneModeCL;
    InsertTuneToMem(works, 2, 0);
    EXPECT_TRUE(station.log().hasProgress("can't mount rw /opt/set/ error 30"));
}

// Bank 0 has no suffix, and a bank number out of range, such as 20, falls back to that same plain
// name.
TEST_F(TuneMemory, FileNamesPerBankAndAntenna) {
    EXPECT_EQ(AtuFileName(0, 0), "/opt/set/atu_ant1.txt");
    EXPECT_EQ(AtuFileName(7, 1), "/opt/set/atu_ant2_b7.txt");
    EXPECT_EQ(AtuFileName(20, 2), "/opt/set/atu_ant3.txt");
}

}  // namespace
