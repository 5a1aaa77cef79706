/*
 * Checks that replacing a file leaves either the old content or the new one under its name. The
 * tests write a first version in a temporary folder, replace it, and then look at the content, the
 * mode bits and the temporary file beside the target. One test ends a child process just before
 * the rename, and another records the disk steps through a watch.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestStation.h"

namespace {

mode_t modeOf(const std::string& path) {
    // Zeroed first, so a failed stat yields mode 0, which matches none of the expected modes.
    struct stat s {};
    ::stat(path.c_str(), &s);
    // Drops the file type bits and keeps the permissions: a regular file's 0100640 becomes 0640.
    return s.st_mode & 07777;
}

std::string read(const std::string& path) {
    std::string content;
    ReadWholeFile(path, content);
    return content;
}

TEST(ReplaceFileDurably, ReplacesContentAndKeepsTheModeOfTheOldFile) {
    TempRoot root;
    const std::string path = root.path() + "/table.txt";
    ASSERT_TRUE(ReplaceFileDurably(path, "old\n", {0640, true}));
    // No mode is given here, so the 0640 forced by the first write has to carry over to the new
    // file.
    ASSERT_TRUE(ReplaceFileDurably(path, "new content\n"));
    EXPECT_EQ(read(path), "new content\n");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_FALSE(std::filesystem::exists(DurableTemporaryName(path)));
}

TEST(ReplaceFileDurably, ForcedModeTightensAnExistingFile) {
    TempRoot root;
    const std::string path = root.path() + "/secret.txt";
    ASSERT_TRUE(ReplaceFileDurably(path, "a\n", {0644, true}));
    // With true beside the mode, 0600 must win over the 0644 already on disk.
    ASSERT_TRUE(ReplaceFileDurably(path, "b\n", {0600, true}));
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(ReplaceFileDurablyDeathTest, PowerCutBeforeTheRenameLeavesThePreviousFile) {
    TempRoot root;
    const std::string path = root.path() + "/setup.txt";
    ASSERT_TRUE(ReplaceFileDurably(path, "EnableKeyb: 1\n"));
    // The child dies the way a unit does when its power is cut: no clean-up runs.
    EXPECT_EXIT(ReplaceFileDurably(path, "EnableKeyb: 0\n", {}, [] { ::_exit(9); }),
                ::testing::ExitedWithCode(9), "");
    // The child shares the disk with this process, so its half-done work can be inspected here:
    // the new text reached the temporary file, while the target still holds the old one.
    EXPECT_EQ(read(path), "EnableKeyb: 1\n");
    EXPECT_EQ(read(DurableTemporaryName(path)), "EnableKeyb: 0\n");
    // The next write simply replaces the leftover.
    ASSERT_TRUE(ReplaceFileDurably(path, "EnableKeyb: 0\n"));
    EXPECT_EQ(read(path), "EnableKeyb: 0\n");
}

// The steps a watch sees are those of the disk, in their order, so that a test can cut the
// power after any one of them.
TEST(ReplaceFileDurably, WatchSeesEveryStepInOrder) {
    struct Recorder : FileStepWatch {
        void before(FileStep step, const std::string& path, int, std::string_view bytes) override {
            steps.push_back(step);
            paths.push_back(path);
            written += bytes;
        }
        std::vector<FileStep> steps;
        std::vector<std::string> paths;
        std::string written;
    } recorder;
    TempRoot root;
    const std::string path = root.path() + "/table.txt";
    ASSERT_TRUE(ReplaceFileDurably(path, "rows\n", {}, {}, &recorder));
    EXPECT_EQ(recorder.steps, (std::vector<FileStep>{FileStep::Write, FileStep::Sync,
                                                     FileStep::Rename, FileStep::SyncFolder}));
    // Write and sync act on the temporary file, the rename reports its target, and the last sync
    // names the folder that holds it.
    EXPECT_EQ(recorder.paths,
              (std::vector<std::string>{path + ".new", path + ".new", path, root.path()}));
    EXPECT_EQ(recorder.written, "rows\n");
    ASSERT_TRUE(RemoveFileIfPresent(path, &recorder));
    // The recorder keeps appending across calls, so the removal is the last step after the four of
    // the replacement.
    EXPECT_EQ(recorder.steps.back(), FileStep::Remove);
    EXPECT_TRUE(FolderEntries(root.path()).empty());
}

TEST(ReplaceFileDurably, FailsWithoutTouchingTheTargetWhenTheFolderIsMissing) {
    TempRoot root;
    EXPECT_FALSE(ReplaceFileDurably(root.path() + "/missing/setup.txt", "x"));
}

}  // namespace
