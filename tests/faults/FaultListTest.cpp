/*
 * Checks the fault list held in Works: what adding and deleting codes does to its order, its flag
 * bits and the log, and what a reader sees while other threads write. The fixture gives each case
 * a freshly initialised table with muting off. Cases then change the list through the free
 * functions and read it back through snapshots, the query functions and the station's log. Log
 * lines are compared whole, so a changed wording, count or newline in a message breaks a case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

class FaultList : public ::testing::Test {
  protected:
    // Muting has to be off here, because AddErrore does nothing while faultMute is set and the
    // cases would then look at an empty list.
    void SetUp() override {
        InitFaultTable(works);
        works.faultMute = 0;
    }
    // Codes and count come from one CopyFaultList snapshot, so the vector cannot mix two states of
    // the list.
    std::vector<int> listed() {
        const FaultListCopy copy = CopyFaultList(works);
        return std::vector<int>(copy.codes, copy.codes + copy.count);
    }
    size_t progressCount(const std::string& text) {
        const auto lines = station.log().progressTexts();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }

    TestStation station;
    Works& works = station.works();
};

TEST_F(FaultList, TemperatureFaultsNameTheirOwnSensor) {
    const struct {
        int code;
        const char* line1;
    } cases[] = {{0, "1-High"},  {2, "1-High"},  {23, "1-Warning"},
                 {21, "2-High"}, {22, "2-High"}, {24, "2-Warning"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(works.faultTab[c.code].line1, c.line1);
        EXPECT_STREQ(works.faultTab[c.code].line2, "temperature");
    }
}

TEST_F(FaultList, SameCodeTwiceIsListedAndLoggedOnce) {
    AddErrore(works, kFaultHighSwr);
    AddErrore(works, kFaultHighSwr);
    EXPECT_EQ(listed(), std::vector<int>({1}));
    // N is the number of faults listed after the add. A second entry would log "N: 2", which this
    // count would miss; the comparison of the whole list above catches it.
    EXPECT_EQ(progressCount("Add: N: 1 err:1\n"), 1u);
    EXPECT_EQ(progressCount(" -->set protezione 0x1\n"), 1u);
    EXPECT_EQ(works.faultFlags.load(), kFaultFlagProtection);
}

TEST_F(FaultList, NothingIsAddedWhileMuted) {
    works.faultMute = 1;
    AddErrore(works, kFaultHighSwr);
    AddErrore(works, kFaultComm);
    // An empty list is reported as -1, since 0 is itself a fault code (see the temperature table
    // above).
    EXPECT_EQ(ExistAnError(works), -1);
    EXPECT_EQ(works.faultFlags.load(), 0);
    EXPECT_TRUE(station.log().progressTexts().empty());
}

TEST_F(FaultList, FlagBitsRaiseProtectionAndTemporaryOnce) {
    AddErrore(works, kFaultBandStandby);  // band warning: protection and temporary
    AddErrore(works, kFaultComm);         // temporary only: its bit is already set
    EXPECT_EQ(works.faultFlags.load(), kFaultFlagProtection | kFaultFlagTemporary);
    const auto lines = station.log().progressTexts();
    // Each flag line prints the flags as they stand after the new bit: 0x1 for protection, then
    // 0x5 once temporary joins it. The second fault adds no flag line because its bit was already
    // up.
    const std::vector<std::string> expected = {"Add: N: 1 err:19\n", " -->set protezione 0x1\n",
                                               " -->tasto reset errore 0x5\n", "Add: N: 2 err:4\n"};
    EXPECT_EQ(lines, expected);
}

TEST_F(FaultList, SevenFaultsKeepTheirOrderAndTheOldestCounts) {
    // The codes are out of numeric order, so a list that sorted them would fail.
    for (int code : {9, 1, 4, 5, 12, 20, 16})
        AddErrore(works, code);
    EXPECT_EQ(listed().size(), 7u);
    EXPECT_EQ(ExistAnError(works), 9);
    DeleteErrore(works, kFaultComm);
    DeleteErrore(works, kFaultComm);  // no longer listed: nothing, no line
    EXPECT_EQ(listed(), std::vector<int>({9, 1, 5, 12, 20, 16}));
    // Seven faults less one gives N: 6, and the count of 1 shows that the second delete logged
    // nothing.
    EXPECT_EQ(progressCount("Del ERROR: N: 6 err:4\n"), 1u);
    EXPECT_EQ(ExistError(works, kFaultComm), 0);
    EXPECT_EQ(ExistError(works, kFaultMicroReset), 1);
    // Code 9 heads the list; once it goes, the next oldest, code 1, is the one reported.
    DeleteErrore(works, kFaultAudioRead);
    EXPECT_EQ(ExistAnError(works), 1);
}

TEST_F(FaultList, TemporaryWarningsGoAndTheOthersStayInOrder) {
    for (int code : {4, 5, 9, 1, 12})
        AddErrore(works, code);
    station.log().clear();
    VerifyWarningTemporanei(works);
    EXPECT_EQ(listed(), std::vector<int>({9, 1}));
    // The brackets hold the position and the list length before the removal. Codes 4 and 5 both go
    // from position 0, because the list closes up and the same position is looked at again; 9 and
    // 1 are stepped over, so 12 is found at position 2 of 3.
    const std::vector<std::string> expected = {
        "Del temp err: 4 (0 , 5)\n", "Del ERROR: N: 4 err:4\n",    "Del temp err: 5 (0 , 4)\n",
        "Del ERROR: N: 3 err:5\n",   "Del temp err: 12 (2 , 3)\n", "Del ERROR: N: 2 err:12\n"};
    EXPECT_EQ(station.log().progressTexts(), expected);
    VerifyWarningTemporaneiDopoResetBias(works);
    EXPECT_EQ(ExistAnError(works), -1);
}

TEST_F(FaultList, LineTwoIsRewrittenWholeWhileAnotherThreadReadsIt) {
    AddErrore(works, kFaultComm);
    std::atomic<bool> writerFinished{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            SetFaultLine2(works, kFaultComm,
                          (i % 2) != 0 ? "Err ST" : "a much longer text than that");
        writerFinished = true;
    });
    int torn = 0;
    while (!writerFinished.load()) {
        const FaultListCopy copy = CopyFaultList(works);
        const std::string text = copy.defs[0].line2;
        // "warn " is the text from the fault table, which a reader can still meet before the
        // writer's first round. Anything else but the two written texts is a mix of old and new
        // characters.
        if (text != "warn " && text != "Err ST" && text != "a much longer text than that") ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    // The text is set before the fault is listed, and the later add keeps it. It shows up in
    // defs[1] because defs runs parallel to the codes, with kFaultComm at 0.
    SetFaultLine2(works, kFaultAmpProtection,
                  "a text longer than the twenty-nine characters of a line");
    AddErrore(works, kFaultAmpProtection);
    const FaultListCopy copy = CopyFaultList(works);
    EXPECT_EQ(std::strlen(copy.defs[1].line2), 29u);
}

TEST_F(FaultList, ConcurrentAddsAndDeletesListEachCodeAtMostOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int round = 0; round < 200; ++round) {
                for (int code = 0; code < kFaultCodes; ++code) {
                    // One thread in three deletes a code while the others add it, and the roles
                    // shift every round. For code 1 in round 0, thread 2 deletes while threads 0,
                    // 1 and 3 add, so duplicate adds really compete.
                    if ((code + round + t) % 3 == 0) {
                        DeleteErrore(works, code);
                    } else {
                        AddErrore(works, code);
                    }
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int> codes = listed();
    std::sort(codes.begin(), codes.end());
    // adjacent_find only compares neighbours, so the sort above is what makes it find every
    // duplicate.
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    EXPECT_LE(codes.size(), static_cast<size_t>(kFaultCodes));
}

}  // namespace
