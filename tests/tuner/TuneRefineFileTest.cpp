// The refinement's own setting file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Works.h"
#include "platform/Log.h"
#include "support/TestStation.h"
#include "tuner/AutoTuneRefine.h"

namespace {

// The value expected in on also fixes the starting value in the test, which is always the opposite
// one.
struct FileCase {
    const char* content;  // nullptr: no file
    int on;
    bool complaint;  // an error line about the file
};

// The whole content must be a single 0 or 1, with at most a line ending after it. "11" and " 1"
// show that neither the first character alone nor a trimmed text is enough. A missing file is a
// quiet off, while an empty one is off with an error line.
TEST(TuneRefineFile, OnlyAOneTurnsItOn) {
    const FileCase cases[] = {
        {nullptr, 0, false}, {"1\n", 1, false}, {"1", 1, false},  {"1\r\n", 1, false},
        {"0\n", 0, false},   {"", 0, true},     {"2\n", 0, true}, {"on\n", 0, true},
        {"11\n", 0, true},   {" 1\n", 0, true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.content == nullptr ? "(none)" : c.content);
        TestStation station;
        Works& works = station.works();
        works.tuneRefine = 1 - c.on;  // a value of before must not survive
        if (c.content != nullptr) station.writeFile(kTuneRefinePath, c.content);
        ReadTuneRefine(works);
        EXPECT_EQ(works.tuneRefine, c.on);
        const std::string complaint =
            std::string(kTuneRefinePath) + " holds neither 0 nor 1, refinement off";
        EXPECT_EQ(station.log().hasSystem(kLogError, complaint), c.complaint);
    }
}

TEST(TuneRefineFile, SavingWritesItsOwnFileDurablyAndLeavesTheSetupAlone) {
    TestStation station;
    Works& works = station.works();
    const std::string setup = "a setup of before\n";
    station.writeFile("/opt/set/setup.txt", setup);
    ASSERT_TRUE(SaveTuneRefine(works, true));
    EXPECT_EQ(works.tuneRefine, 1);
    EXPECT_EQ(station.readFile(kTuneRefinePath), "1\n");
    // The partition is made writable for the save and read-only again after it, in this order and
    // with no other command.
    EXPECT_EQ(station.shell().commands(),
              (std::vector<std::string>{"mount -o remount defaults,rw /opt/set",
                                        "mount -v -n -o remount -r /opt/set"}));
    ASSERT_TRUE(SaveTuneRefine(works, false));
    EXPECT_EQ(works.tuneRefine, 0);
    EXPECT_EQ(station.readFile(kTuneRefinePath), "0\n");
    EXPECT_EQ(station.readFile("/opt/set/setup.txt"), setup);
    // What was saved is what the next start reads.
    ASSERT_TRUE(SaveTuneRefine(works, true));
    // Cleared by hand, so that the 1 seen below can only come from the file.
    works.tuneRefine = 0;
    ReadTuneRefine(works);
    EXPECT_EQ(works.tuneRefine, 1);
}

TEST(TuneRefineFile, AFailedWriteLeavesTheSettingAsItWas) {
    TestStation station;
    Works& works = station.works();
    // A folder where the file should be: the rename over it fails.
    std::filesystem::create_directories(station.file(kTuneRefinePath) + "/x");
    // The folder holds x, so a rename cannot replace it as it might an empty one. The field is
    // expected to keep 0, not the 1 that was asked for.
    EXPECT_FALSE(SaveTuneRefine(works, true));
    EXPECT_EQ(works.tuneRefine, 0);
}

}  // namespace
