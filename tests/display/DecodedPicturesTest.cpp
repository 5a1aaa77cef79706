/*
 * Tests the store of decoded pictures, which gives a picture back only for the name and file stamp
 * it was kept with. The first test keeps one picture and then changes the stamp one field at a
 * time; the second has two threads share one store. A keep adds one to the decode count, and
 * look-ups leave it alone.
 */
#include "display/DecodedPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Only the size is set in the stamp; its other fields stay at their defaults, which the stamps
// built for the look-ups share. The 16 bytes are 2 x 2 pixels of 4 bytes.
std::shared_ptr<DecodedPicture> pictureOf(uint8_t shade, int64_t size) {
    auto picture = std::make_shared<DecodedPicture>();
    picture->stamp.size = size;
    picture->width = picture->height = 2;
    picture->pixels.assign(16, shade);
    return picture;
}

// A kept picture is found only with the stamp of the file it came from.
TEST(DecodedPictures, FoundOnlyForTheSameFileVersion) {
    DecodedPictures store;
    store.keep("/w/start.png", pictureOf(5, 100));
    FileStamp stamp;
    stamp.size = 100;
    ASSERT_NE(store.find("/w/start.png", stamp), nullptr);
    EXPECT_EQ(store.find("/w/start.png", stamp)->pixels[0], 5);
    EXPECT_EQ(store.find("/w/img1.png", stamp), nullptr);
    for (auto change :
         {&FileStamp::changedSeconds, &FileStamp::changedNanoseconds, &FileStamp::size}) {
        FileStamp other = stamp;
        other.*change += 1;
        EXPECT_EQ(store.find("/w/start.png", other), nullptr);
    }
    FileStamp moved = stamp;
    moved.inode += 1;
    EXPECT_EQ(store.find("/w/start.png", moved), nullptr);
    EXPECT_EQ(store.decodes(), 1u);
}

// The button and the refresh threads change screens; both reach the store at once.
TEST(DecodedPictures, TwoThreadsKeepAndFindTheirOwnPictures) {
    DecodedPictures store;
    auto work = [&store](const std::string& name, uint8_t shade) {
        for (int64_t round = 1; round <= 200; ++round) {
            // The same name gets a new size each round, so the look-up has to give the newest
            // picture.
            store.keep(name, pictureOf(shade, round));
            FileStamp stamp;
            stamp.size = round;
            const auto found = store.find(name, stamp);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->pixels[15], shade);
        }
    };
    std::thread other(work, "/w/img1.png", uint8_t{1});
    work("/w/start.png", 2);
    other.join();
    EXPECT_EQ(store.decodes(), 400u);
}

}  // namespace
