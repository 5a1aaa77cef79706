/*
 * Checks how paths are placed under a sandbox root and how an in-memory screen treats the pictures
 * presented to it. A screen is opened, mapped at its full size and given raw pixel bytes; it then
 * counts changes, saves a PNG and wakes waiters. The change count ties the last two tests of
 * presented pictures together, since a waiter passes the count it has seen.
 */
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/TestStation.h"

namespace {

TEST(Paths, RelativeNamesAreInTheWorkingFolderWhichInASandboxIsItsRoot) {
    EXPECT_EQ(Paths("/sand/box/").of("start.png"), "/sand/box/start.png");
    // An absolute name is placed under the root as well, so a sandboxed program does not reach the
    // real device; without a root, names pass through unchanged.
    EXPECT_EQ(Paths("/sand/box").of("/dev/fb0"), "/sand/box/dev/fb0");
    EXPECT_EQ(Paths().of("start.png"), "start.png");
    EXPECT_EQ(Paths().of("/dev/fb0"), "/dev/fb0");
}

TEST(VirtualScreen, SavesWhatWasPresentedAsAnRgbaPicture) {
    TempRoot root;
    VirtualScreen screen(4, 2, 32);
    auto device = screen.open("/dev/fb0");
    ASSERT_NE(device, nullptr);
    // 4 pixels by 2 rows at 4 bytes each, 32 bytes in all.
    ASSERT_NE(device->map(4 * 2 * 4), nullptr);
    std::vector<uint8_t> picture(4 * 2 * 4, 0);
    picture[0] = 0x30;  // blue, green, red of the first pixel
    picture[1] = 0x20;
    picture[2] = 0x10;
    device->present(picture.data(), picture.size());
    EXPECT_EQ(screen.pixels(), picture);

    const std::string path = root.path() + "/panel.png";
    ASSERT_TRUE(screen.savePng(path));
    std::string png;
    ASSERT_TRUE(ReadWholeFile(path, png));
    // The first signature byte is not a letter, so the name starts at 1. Eight signature bytes, a
    // length and a chunk type of four bytes each put the width at offset 16.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Header: 4 x 2, 8 bits, colour type 6.
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\0\x04\0\0\0\x02\x08\x06", 10));
}

TEST(VirtualScreen, CountsOnlyPicturesThatDifferAndSavesAPreviewToo) {
    TempRoot root;
    VirtualScreen screen(4, 2, 32);
    auto device = screen.open("/dev/fb0");
    ASSERT_NE(device->map(4 * 2 * 4), nullptr);
    std::vector<uint8_t> picture(4 * 2 * 4, 0);
    device->present(picture.data(), picture.size());
    EXPECT_EQ(screen.changes(), 0u);  // the same as the cleared memory
    picture[5] = 0x7F;
    device->present(picture.data(), picture.size());
    device->present(picture.data(), picture.size());
    EXPECT_EQ(screen.changes(), 1u);
    picture[5] = 0;
    device->present(picture.data(), picture.size());
    // The comparison is with the picture before, so going back to an earlier one counts again.
    EXPECT_EQ(screen.changes(), 2u);

    const std::string path = root.path() + "/preview.png";
    ASSERT_TRUE(screen.savePng(path, true));
    std::string png;
    ASSERT_TRUE(ReadWholeFile(path, png));
    // The explicit length 10 is needed because the expected bytes contain zeros, which would end a
    // plain C string.
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\0\x04\0\0\0\x02\x08\x06", 10));
}

TEST(VirtualScreen, NothingToSaveBeforeTheScreenIsMapped) {
    TempRoot root;
    VirtualScreen screen;
    EXPECT_FALSE(screen.savePng(root.path() + "/panel.png"));
}

TEST(VirtualScreen, AChangeWakesAWaiterAndAnUnchangedPictureDoesNot) {
    VirtualScreen screen(4, 2, 32);
    auto device = screen.open("/dev/fb0");
    ASSERT_NE(device->map(4 * 2 * 4), nullptr);
    std::vector<uint8_t> picture(4 * 2 * 4, 0);
    picture[0] = 1;
    device->present(picture.data(), picture.size());
    const uint64_t seen = screen.changes();
    // The same picture again is no change: the wait runs out and reports the count it had.
    device->present(picture.data(), picture.size());
    EXPECT_EQ(screen.waitForChange(seen, std::chrono::milliseconds(20)), seen);
    // A zero time-out returns the current count at once, even when the caller's number is ahead of
    // it.
    EXPECT_EQ(screen.waitForChange(seen + 5, std::chrono::milliseconds(0)), seen);

    // If the check below fails, the future's destructor still joins the thread, which ends at the
    // latest when its 60 seconds run out.
    auto waiter = std::async(std::launch::async,
                             [&] { return screen.waitForChange(seen, std::chrono::seconds(60)); });
    // Let the waiter reach its wait, so that only the picture's wake-up can end it early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    picture[0] = 2;
    device->present(picture.data(), picture.size());
    // Woken by the picture, long before its own time runs out.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), seen + 1);
}

}  // namespace
