/*
 * Presents pictures on a small virtual screen and checks when FrameFeed hands out a frame. A
 * caller passes the count of the frame it has, and next() gives a newer one or returns false on a
 * timeout or a stop. The waiting cases run next() on a second thread, with timeouts longer than
 * the test's own wait, so that an early return must come from the change or the stop.
 */
#include "sim/web/FrameFeed.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using std::chrono::milliseconds;

// A 4 x 2 screen a test draws on.
struct SmallScreen {
    // The screen comes first because the device is opened from it. The picture is 4 x 2 pixels of
    // 4 bytes.
    VirtualScreen screen{4, 2, 32};
    std::unique_ptr<ScreenDevice> device = screen.open("/dev/fb0");
    std::vector<uint8_t> picture = std::vector<uint8_t>(4 * 2 * 4, 0);
    SmallScreen() { device->map(picture.size()); }
    void draw(uint8_t value) {
        picture[0] = value;
        device->present(picture.data(), picture.size());
    }
};

TEST(FrameFeed, HandsOutTheCurrentFrameAndThenWaitsForTheNextChange) {
    SmallScreen s;
    s.draw(1);
    FrameFeed feed(s.screen);
    FrameFeed::Frame first;
    // No frame has this count, so the current one counts as new and is handed out without a
    // change.
    ASSERT_TRUE(feed.next(UINT64_MAX, milliseconds(10'000), first));
    EXPECT_EQ(first.count, s.screen.changes());
    ASSERT_NE(first.png, nullptr);
    // A PNG file starts with the byte 0x89 and then these three letters.
    EXPECT_EQ(first.png->substr(1, 3), "PNG");

    // Nothing changed: no frame for the browser that has this one.
    FrameFeed::Frame again;
    EXPECT_FALSE(feed.next(first.count, milliseconds(50), again));

    // A waiting browser gets the next frame as soon as it is presented.
    auto waiting = std::async(std::launch::async, [&] {
        FrameFeed::Frame frame;
        // A timeout gives 0, which cannot equal the count expected below.
        return feed.next(first.count, milliseconds(20'000), frame) ? frame.count : 0;
    });
    std::this_thread::sleep_for(milliseconds(200));  // the browser waits before the change
    s.draw(2);
    // 10 s is less than the 20 s timeout, so a result by then means that the new picture woke the
    // wait.
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), first.count + 1);
}

TEST(FrameFeed, StoppingWakesAWaitingBrowserWithNothing) {
    SmallScreen s;
    s.draw(1);
    FrameFeed feed(s.screen);
    FrameFeed::Frame frame;
    ASSERT_TRUE(feed.next(UINT64_MAX, milliseconds(10'000), frame));
    auto waiting = std::async(std::launch::async, [&] {
        FrameFeed::Frame next;
        return feed.next(frame.count, milliseconds(60'000), next);
    });
    // There is no pause before this, so the stop may come before or after the other thread starts
    // to wait. Both must end with false.
    feed.stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
}

TEST(FrameFeed, AScreenNotMappedYetGivesNoFrameUntilItsFirstPicture) {
    // SmallScreen maps its device when it is built, so the parts are set up by hand here.
    VirtualScreen screen(4, 2, 32);
    FrameFeed feed(screen);
    FrameFeed::Frame frame;
    EXPECT_FALSE(feed.next(UINT64_MAX, milliseconds(100), frame));
    auto device = screen.open("/dev/fb0");
    std::vector<uint8_t> picture(4 * 2 * 4, 7);
    device->map(picture.size());
    device->present(picture.data(), picture.size());
    EXPECT_TRUE(feed.next(UINT64_MAX, milliseconds(10'000), frame));
    // The first picture has count 1, so mapping the memory did not count as a change.
    EXPECT_EQ(frame.count, 1u);
}

}  // namespace
