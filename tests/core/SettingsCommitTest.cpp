// Changes of several settings files that land together, and what the next start does with a
// change a power cut stopped.
#include "core/SettingsCommit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TestStation.h"

namespace {

const std::string kCommitRw = "mount -o remount defaults,rw /opt/set";
const std::string kCommitRo = "mount -v -n -o remount -r /opt/set";

class SettingsCommit : public ::testing::Test {
  protected:
    bool exists(const std::string& path) { return std::filesystem::exists(station.file(path)); }
    TestStation station;
    Works& works = station.works();
};

TEST_F(SettingsCommit, ReplacesAndRemovesTogetherWithinOneRemount) {
    station.writeFile("/opt/set/a.txt", "old a\n");
    station.writeFile("/opt/set/b.txt", "old b\n");
    const SettingsWrite result = CommitSettingsFiles(
        works, {{.path = "/opt/set/a.txt", .remove = false, .content = "new a\n"},
                {.path = "/opt/set/b.txt", .remove = true, .content = {}},
                {.path = "/opt/set/c.txt", .remove = false, .content = "c\n"}});
    EXPECT_EQ(result, SettingsWrite::Written);
    EXPECT_EQ(station.readFile("/opt/set/a.txt"), "new a\n");
    EXPECT_FALSE(exists("/opt/set/b.txt"));
    EXPECT_EQ(station.readFile("/opt/set/c.txt"), "c\n");
    EXPECT_EQ(FolderEntries(station.file("/opt/set")).size(), 2u);  // no journal, no temporary
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kCommitRw, kCommitRo}));
}

TEST_F(SettingsCommit, UnreadableFileHoldsTheWholeChangeBack) {
    station.writeFile("/opt/set/a.txt", "old a\n");
    works.unreadableFiles.hold("/opt/set/b.txt");
    const SettingsWrite result =
        CommitSettingsFiles(works, {{.path = "/opt/set/a.txt", .remove = false, .content = "new\n"},
                                    {.path = "/opt/set/b.txt", .remove = false, .content = "x\n"}});
    EXPECT_EQ(result, SettingsWrite::Held);
    EXPECT_EQ(station.readFile("/opt/set/a.txt"), "old a\n");
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(
        station.log().hasSystem(kLogError, "/opt/set/b.txt could not be read: left as it is"));
}

TEST_F(SettingsCommit, StartOfAnUntouchedUnitRemountsNothing) {
    station.writeFile("/opt/set/setup.txt", "EnableKeyb: 1\n");
    RecoverSettingsFolder(works);
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_EQ(station.readFile("/opt/set/setup.txt"), "EnableKeyb: 1\n");
}

// Without a journal nothing was decided: every temporary file goes, the old files stay.
TEST_F(SettingsCommit, StartRemovesTemporaryFilesACutLeft) {
    station.writeFile("/opt/set/antenna_b4.txt", "!Gen\n");
    station.writeFile("/opt/set/antenna_b4.txt.new", "!Zib\nhalf a ro");
    station.writeFile("/opt/set/setup.txt.new", "");
    station.writeFile("/opt/set/pending.txt.new", "replace antenna_b4.txt\n");
    RecoverSettingsFolder(works);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b4.txt"), "!Gen\n");
    EXPECT_EQ(FolderEntries(station.file("/opt/set")), std::vector<std::string>{"antenna_b4.txt"});
    EXPECT_TRUE(station.log().hasSystem(
        kLogInfo, "removed /opt/set/setup.txt.new, left by a write a power cut stopped"));
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kCommitRw, kCommitRo}));
}

// With a journal the change was decided: what it names is carried out, what was done already
// stays done.
TEST_F(SettingsCommit, StartFinishesAChangeItsJournalNames) {
    station.writeFile("/opt/set/antenna_b4.txt", "!Gen\nold\n");
    station.writeFile("/opt/set/antenna_b4.txt.new", "!Zib\nnew\n");
    station.writeFile("/opt/set/atu_ant1_b4.txt", "renamed before the cut\n");
    station.writeFile("/opt/set/atu_ant2_b4.txt", "to go\n");
    station.writeFile("/opt/set/pending.txt",
                      "replace atu_ant1_b4.txt\nreplace antenna_b4.txt\nremove atu_ant2_b4.txt\n");
    RecoverSettingsFolder(works);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b4.txt"), "!Zib\nnew\n");
    EXPECT_EQ(station.readFile("/opt/set/atu_ant1_b4.txt"), "renamed before the cut\n");
    EXPECT_FALSE(exists("/opt/set/atu_ant2_b4.txt"));
    EXPECT_FALSE(exists("/opt/set/pending.txt"));
    EXPECT_TRUE(station.log().hasSystem(kLogInfo,
                                        "/opt/set/pending.txt: finished a change of 3 settings "
                                        "files that a power cut interrupted"));
}

// The journal is a file on the card like any other: names that would reach outside the
// settings folder name nothing.
TEST_F(SettingsCommit, JournalReachesNoFileOutsideTheSettingsFolder) {
    station.writeFile("/etc/network/interfaces", "address 10.0.0.2\n");
    station.writeFile("/opt/keep.txt", "keep\n");
    station.writeFile("/opt/keep.txt.new", "other\n");
    station.writeFile("/opt/set/pending.txt",
                      "remove ../../etc/network/interfaces\nremove /opt/keep.txt\n"
                      "replace ../keep.txt\nremove ..\nremove \nerase setup.txt\n");
    station.writeFile("/opt/set/setup.txt", "EnableKeyb: 1\n");
    RecoverSettingsFolder(works);
    EXPECT_EQ(station.readFile("/etc/network/interfaces"), "address 10.0.0.2\n");
    EXPECT_EQ(station.readFile("/opt/keep.txt"), "keep\n");
    EXPECT_EQ(station.readFile("/opt/keep.txt.new"), "other\n");  // not of the settings folder
    EXPECT_EQ(station.readFile("/opt/set/setup.txt"), "EnableKeyb: 1\n");
    EXPECT_FALSE(exists("/opt/set/pending.txt"));
}

// A journal that cannot be read (here a folder in its place) leaves the change's temporary
// files alone: they may be the only copy of a change already decided.
TEST_F(SettingsCommit, UnreadableJournalKeepsTheTemporaryFiles) {
    std::filesystem::create_directory(station.file("/opt/set/pending.txt"));
    station.writeFile("/opt/set/antenna_b4.txt.new", "!Zib\n");
    RecoverSettingsFolder(works);
    EXPECT_EQ(station.readFile("/opt/set/antenna_b4.txt.new"), "!Zib\n");
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "can't read /opt/set/pending.txt (error 21): change left unfinished"));
    EXPECT_EQ(
        CommitSettingsFiles(works, {{.path = "/opt/set/b.txt", .remove = false, .content = "b\n"}}),
        SettingsWrite::NotWritten);
    EXPECT_FALSE(exists("/opt/set/b.txt"));
}

// A start that could not remount leaves the journal; the next change finishes it first, so
// that its own journal does not replace the unfinished one.
TEST_F(SettingsCommit, JournalLeftByAFailedRemountIsFinishedBeforeTheNextChange) {
    station.writeFile("/opt/set/antenna_b4.txt.new", "!Zib\n");
    station.writeFile("/opt/set/pending.txt", "replace antenna_b4.txt\n");
    station.shell().answer(kCommitRw, {1, 30, ""});
    RecoverSettingsFolder(works);
    EXPECT_TRUE(exists("/opt/set/pending.txt"));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));

    station.shell().change(kCommitRw, {0, 0, ""});
    CommitSettingsFiles(works, {{.path = "/opt/set/b.txt", .remove = false, .content = "b\n"}});
    EXPECT_EQ(station.readFile("/opt/set/antenna_b4.txt"), "!Zib\n");
    EXPECT_EQ(station.readFile("/opt/set/b.txt"), "b\n");
    EXPECT_FALSE(exists("/opt/set/pending.txt"));
}

}  // namespace
