/*
 * Checks operations on whole banks, where a bank is one band table file plus a tune memory file
 * for each of three antennas. The tests write bank files into the TestStation, then change, copy,
 * reset or delete banks. Afterwards they compare the files with what is held in memory, because an
 * operation on another bank must leave the current one alone, while one on the current bank must
 * show in memory too. Interface modes, failed remounts and a load running beside selection passes
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"

namespace {

namespace p = setup_pos;

class Banks : public ::testing::Test {
  protected:
    void SetUp() override {
        // The interface mode's links stay out: the cases look at the flags, the queue and the
        // files a mode change writes, not at live links.
        works.entries.Serial = nullptr;
        works.entries.CatSerial = nullptr;
        works.running = 1;
        works.setup->set(p::SerialLink, '0');
        works.setup->set(p::CatSerialPoll, '0');
    }
    bool exists(const std::string& path) { return std::filesystem::exists(station.file(path)); }
    // Empties the queue as it reads, so a later call returns only newer commands. Some tests call
    // it just to throw away what earlier steps queued.
    std::vector<int32_t> queued() {
        std::vector<int32_t> all;
        int32_t command = 0;
        while (TakeCmdLinear(works, command))
            all.push_back(command);
        return all;
    }
    // The antenna counts from 0 here but from 1 in the file names: antenna 2 is read from an
    // atu_ant3 file.
    TuneCell cell(int antenna, int index) {
        TuneCell c;
        LoadTuneValFromTabRam(c, index, antenna, works);
        return c;
    }
    TestStation station;
    Works& works = station.works();
};

// The second argument picks the file: 0 to 2 for the tune memories, 3 for the band table. Bank 0
// has no suffix, and 25, being out of range, gets bank 0's name.
TEST_F(Banks, FileNamesOfABank) {
    EXPECT_EQ(BankFileName(0, 3), "/opt/set/antenna.txt");
    EXPECT_EQ(BankFileName(19, 3), "/opt/set/antenna_b19.txt");
    EXPECT_EQ(BankFileName(7, 1), "/opt/set/atu_ant2_b7.txt");
    EXPECT_EQ(BankFileName(25, 0), "/opt/set/atu_ant1.txt");
}

TEST_F(Banks, NextBankWrapsToBankZeroWithTheUnsuffixedFiles) {
    station.writeFile("/opt/set/antenna.txt", "!817\n20m 14000000 14350000 1 2 0 0 0.0\n");
    station.writeFile("/opt/set/atu_ant1.txt", "3117 14070000 1 1 40 120\n");
    // With 5 banks the last is number 4, so the next change has to wrap to 0.
    works.MAXbank = 5;
    works.NumBanco = 4;
    ChangeBanco(works);
    EXPECT_EQ(works.NumBanco, 0);
    EXPECT_EQ(works.ModeWorkIdx, 2);
    EXPECT_EQ(works.bandRow, -1);
    EXPECT_EQ(CopyTabAntenna(works).count, 1);
    // The first number of a memory line is the index of the cell and the last is its c: 3117 holds
    // 120.
    EXPECT_EQ(cell(0, 3117).c, 120);
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("NumBanco: 0"), std::string::npos);

    ChangeBanco(works);
    EXPECT_EQ(works.NumBanco, 1);
    EXPECT_EQ(cell(0, 3117).valid, 0);  // bank 1 has no memory file
}

// Mode 1 turns SerialLink on, mode 2 turns CatSerialPoll on, and mode 0 leaves both off. The link
// fault is cleared just in the rows where SerialLink goes from '1' to '0'; in the others it must
// survive.
TEST_F(Banks, InterfaceModeSetsTheLinkFlagsAndQueuesTheGeneralSettings) {
    const struct {
        int mode;
        char serialBefore, catBefore, serialAfter, catAfter;
        bool faultCleared;
    } cases[] = {
        {1, '0', '1', '1', '0', false},
        {2, '1', '0', '0', '1', true},
        {0, '1', '1', '0', '0', true},
        {0, '0', '0', '0', '0', false},
    };
    InitFaultTable(works);
    works.faultMute = 0;
    for (const auto& c : cases) {
        AddErrore(works, kFaultTrxLink);
        works.setup->set(p::SerialLink, c.serialBefore);
        works.setup->set(p::CatSerialPoll, c.catBefore);
        works.ModeWorkIdx = c.mode;
        SetModeWorkIDX(works);
        EXPECT_EQ(works.setup->at(p::SerialLink), c.serialAfter) << c.mode;
        EXPECT_EQ(works.setup->at(p::CatSerialPoll), c.catAfter) << c.mode;
        EXPECT_EQ(ExistError(works, kFaultTrxLink), c.faultCleared ? 0 : 1) << c.mode;
        EXPECT_EQ(queued(), std::vector<int32_t>{35});
        // Takes out a fault that survived, so that the next row starts without one.
        DeleteErrore(works, kFaultTrxLink);
    }
}

// Outside mode 1 nothing updates the transceiver's transmit state: a 1 left from mode 1 would
// let a search run its readings without a carrier.
TEST_F(Banks, LeavingTheTransceiverModeForgetsItsTransmission) {
    for (int mode : {0, 2}) {
        works.trxTx = 1;
        works.ModeWorkIdx = mode;
        SetModeWorkIDX(works);
        EXPECT_EQ(works.trxTx, 0) << mode;
    }
    // Drops the commands of the mode changes before the tune starts.
    queued();
    works.tuneFlags = kTuneFlagEnabled;
    GoTune(works);
    ASSERT_EQ(works.tuneState, 1);
    queued();
    works.cmdBurst = 0;  // the link has sent the burst
    // Several passes, to show that the tune stays at step 2 and does not merely go through it.
    for (int i = 0; i < 5; ++i)
        TuneTask(works);
    EXPECT_EQ(works.tuneStep, 2);  // waits for a carrier
    EXPECT_EQ(cnttune, 0);
}

TEST_F(Banks, NextInterfaceModeIsSavedInTheBankHeader) {
    works.NumBanco = 6;
    // Mode 2 is the last, so the first change wraps to 0 (!Gen) and the second gives 1 (!Zib).
    works.ModeWorkIdx = 2;
    ChangeInterfaceBanco(works);
    EXPECT_EQ(works.ModeWorkIdx, 0);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b6.txt").substr(0, 5), "!Gen\n");
    ChangeInterfaceBanco(works);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b6.txt").substr(0, 5), "!Zib\n");
}

TEST_F(Banks, CopyWritesTheSourceRowsAndKeepsTheCurrentBankInMemory) {
    station.writeFile("/opt/set/antenna_b2.txt", "!817\nsrc 14000000 14350000 1 2 0 3 7.5\n");
    station.writeFile("/opt/set/atu_ant3_b2.txt", "3117 14070000 1 2 40 120\n");
    station.writeFile("/opt/set/antenna_b1.txt", "!Zib\ncur 7000000 7300000 1 1 1 0 0.0\n");
    station.writeFile("/opt/set/atu_ant1_b1.txt", "2100 7000000 1 1 3 4\n");
    works.NumBanco = 1;
    LoadAllBankTable(works, 1);

    CopyBank(works, 2, 4);
    // The rows come from bank 2, but the header follows the interface mode in use, which is 1, so
    // !817 becomes !Zib.
    EXPECT_EQ(station.readFile("/opt/set/antenna_b4.txt"),
              "!Zib\nsrc 14000000 14350000 1 2 0 3 7.5\n");
    EXPECT_EQ(station.readFile("/opt/set/atu_ant3_b4.txt"), "3117 14070000 1 2 40 120\n");
    // Bank 2 has no memory for antenna 1, so bank 4 must not end up with one; a missing file also
    // reads as empty.
    EXPECT_EQ(station.readFile("/opt/set/atu_ant1_b4.txt"), "");
    EXPECT_STREQ(CopyTabAntenna(works).rows[0].band, "cur");
    EXPECT_EQ(cell(0, 2100).c, 4);
    // The memory of bank 2 went to the file only: its cell 3117 must not turn up in the memory of
    // the current bank.
    EXPECT_EQ(cell(2, 3117).valid, 0);
    EXPECT_EQ(works.ModeWorkIdx, 1);
}

TEST_F(Banks, CopyOntoTheCurrentBankReloadsIt) {
    station.writeFile("/opt/set/antenna_b2.txt", "!Gen\nsrc 14000000 14350000 1 2 0 3 0.0\n");
    works.NumBanco = 1;
    LoadAllBankTable(works, 1);
    // The destination is the bank in use. Without a reload, memory would still hold the table from
    // before the copy, and a later save could write it over the new file.
    CopyBank(works, 2, 1);
    EXPECT_STREQ(CopyTabAntenna(works).rows[0].band, "src");
}

TEST_F(Banks, ResetDeletesTheBankAndBringsTheCurrentOneBackAsDefaults) {
    // Bank 4 is the neighbour that must survive the first reset. The !Zib header gives mode 1, so
    // the return to mode 0 can be seen afterwards.
    for (const char* name : {"/opt/set/antenna_b3.txt", "/opt/set/atu_ant1_b3.txt",
                             "/opt/set/atu_ant2_b3.txt", "/opt/set/antenna_b4.txt"}) {
        station.writeFile(name, "!Zib\nx 14000000 14350000 1 2 0 3 0.0\n");
    }
    works.NumBanco = 3;
    LoadAllBankTable(works, 3);
    EXPECT_EQ(works.ModeWorkIdx, 1);

    ResetBank(works, 3);
    EXPECT_FALSE(exists("/opt/set/antenna_b3.txt"));
    EXPECT_FALSE(exists("/opt/set/atu_ant2_b3.txt"));
    EXPECT_TRUE(exists("/opt/set/antenna_b4.txt"));
    // With its file gone, the current bank falls back to mode 0 and the default table.
    EXPECT_EQ(works.ModeWorkIdx, 0);
    EXPECT_STREQ(CopyTabAntenna(works).rows[0].band, "160m");
    EXPECT_EQ(works.bandRow, -1);

    // The bank number 5 equals MAXbank, one past the last bank, which is how a reset of all banks
    // is asked for.
    works.MAXbank = 5;
    ResetBank(works, 5);  // every bank
    EXPECT_FALSE(exists("/opt/set/antenna_b4.txt"));
}

TEST_F(Banks, DeleteNamesOnlyTheBanksFilesAndNeedsTheRemount) {
    station.writeFile("/opt/set/antenna_b2.txt", "!Gen\n");
    station.writeFile("/opt/set/antenna_b3.txt", "!Gen\n");
    // Bank 20 and file kind 4 are both just past their ranges, and must be refused before a
    // remount is tried.
    DeleteFileConf(works, 20, 3);
    DeleteFileConf(works, 2, 4);
    EXPECT_TRUE(station.shell().commands().empty());
    DeleteFileConf(works, 2, 3);
    DeleteFileConf(works, 2, 0);  // not there: no error
    EXPECT_FALSE(exists("/opt/set/antenna_b2.txt"));
    EXPECT_FALSE(station.log().hasSystem(kLogError, "can't delete file bank 2"));
    // Two remounts for each of the two valid calls; the one for the absent file remounts as well.
    EXPECT_EQ(station.shell().commands().size(), 4u);

    // From here the read-write remount fails, so the deletion must not be carried out.
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, ""});
    DeleteFileConf(works, 3, 3);
    EXPECT_TRUE(exists("/opt/set/antenna_b3.txt"));
}

// A failed read-write remount is reported in the log and on standard error, both with the
// error number of the mount command itself, for a deletion as for a save.
TEST_F(Banks, FailedRemountIsReportedWithTheErrorNumberOfTheMount) {
    station.writeFile("/opt/set/antenna_b3.txt", "!Gen\n");
    station.shell().answer("mount -o remount defaults,rw /opt/set", {1, 30, ""});
    DeleteFileConf(works, 3, 3);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    EXPECT_TRUE(station.log().hasProgress("can't mount rw /opt/set/ error 30"));

    // Clears the messages of the deletion, which would otherwise satisfy the checks on the save.
    station.log().clear();
    SaveTabConfig(works, 3);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b3.txt"), "!Gen\n");
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    EXPECT_TRUE(station.log().hasProgress("can't mount rw /opt/set/ error 30"));
}

// A bank load on one thread and selection passes on another: every pass applies one whole row
// of one bank, never switches of one bank with those of the other.
TEST_F(Banks, LoadNeverTearsASelectionPass) {
    // In both banks the antenna number equals the attenuator step: 1 and 1, or 2 and 2. A pass
    // that mixed the banks would pair 1 with 2.
    station.writeFile("/opt/set/antenna_b1.txt", "!Gen\n20m 14000000 14350000 1 1 1 1 0.0\n");
    station.writeFile("/opt/set/antenna_b2.txt", "!Gen\n20m 14000000 14350000 1 2 1 2 0.0\n");
    works.freq = 14070000;
    // One load and one pass before the thread starts, so that the first comparison already sees
    // values from a bank.
    LoadTabConfig(works, 1);
    GestioneAntennaAutomatica(works);
    std::atomic<bool> loading{true};
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i)
            LoadTabConfig(works, 1 + i % 2);
        loading = false;
    });
    int torn = 0;
    while (loading) {
        GestioneAntennaAutomatica(works);
        // The antenna is held counting from 0, so bank 2 gives 1 + 1 = 2, the same as its
        // attenuator step.
        if (works.antenna + 1 != works.Attenuator) ++torn;
        // Drains the queue on each pass, so commands do not pile up while the loader runs.
        queued();
    }
    // The thread must be joined before it goes out of scope, or its destructor ends the program.
    loader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
