/*
 * Tests loading PNG pictures from the working folder into the background of the framebuffer. The
 * fixture opens a station, fills the background with a known colour, and loads a picture by
 * setting its name and calling getPng. The tests then compare the background, the error lines in
 * the log and the count of decodes. They cover refused pictures, narrow ones, pictures repeated
 * from the store, files that change or disappear between loads, and file descriptors left open.
 */
#include "display/Png.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "display/DisplayFixture.h"
#include "platform/Files.h"

namespace {

class Pictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        // The colour is not black, so both a wrongly cleared and a wrongly written background show
        // up. In memory it reads 3, 2, 1, 0.
        station.fill(station.fb().back, 1, 2, 3);
    }
    std::vector<uint8_t> back() {
        return {station.fb().back, station.fb().back + station.fb().memSize};
    }
    // The name is given without its ending; the file looked for is the name with .png added.
    void load(const char* name) {
        station.works().imageName.set(name);
        getPng(station.works());
    }
    std::vector<std::string> errors() {
        std::vector<std::string> lines;
        for (const auto& line : station.log().systemLines())
            if (line.level == kLogError) lines.push_back(line.text);
        return lines;
    }

    DisplayStation station;
};

TEST_F(Pictures, UnusablePicturesAreRefusedWithTheirReasonAndChangeNothing) {
    station.addPicture("rgba16.png", "deep.png");
    station.addPicture("palette.png", "palette.png");
    station.addPicture("wide801.png", "wide.png");
    station.writeFile("notpng.png", "GIF89a and then some more bytes");
    std::string whole;
    ASSERT_TRUE(ReadWholeFile(std::string(ZIB_ASSETS) + "/start.png", whole));
    station.writeFile("cut.png", whole.substr(0, whole.size() / 2));
    // A PNG starts with an 8-byte signature, so 20 bytes pass that check but stop inside the
    // header chunk. The half file above has its whole header and fails later, among the pixels.
    station.writeFile("header.png", whole.substr(0, 20));
    // The format message names both conditions even if just one failed. Its first pair is the
    // picture's bits per channel against the screen's bytes per pixel, the second its PNG colour
    // type against 6, which is RGBA. So the 16-bit picture reads "6 not 6", and the palette
    // picture shows type 3.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"deep", "deep.png image has 16 pixels not 4 or color_type is 6 not 6"},
        {"palette", "palette.png image has 8 pixels not 4 or color_type is 3 not 6"},
        {"wide", "wide.png image has 801 cols not 800"},
        {"img3b", "img3b.png image could not be opened"},
        {"notpng", "notpng.png image is not a PNG file"},
        {"cut", "cut.png error during reading image"},
        {"header", "header.png error during init_io"},
    };
    const auto before = back();
    for (const auto& c : cases) {
        station.log().clear();
        load(c.name);
        EXPECT_EQ(errors(), std::vector<std::string>{c.message});
        // This holds for the cut file too: a read that fails midway must leave no rows behind in
        // the background.
        EXPECT_EQ(back(), before) << c.name;
    }
}

TEST_F(Pictures, AWholePictureFillsTheBackgroundWithoutTouchingTheDrawPicture) {
    std::filesystem::copy_file(std::string(ZIB_ASSETS) + "/start.png", station.file("start.png"));
    station.fill(station.fb().draw, 9, 9, 9);
    const auto draw = station.drawCopy();
    load("start");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(station.drawCopy(), draw);
    // Starting at 3 and stepping by 4 visits the last byte of each pixel, which must be 0 and not
    // the alpha value of the file.
    for (unsigned i = 3; i < station.fb().memSize; i += 4)
        ASSERT_EQ(station.fb().back[i], 0);
    // The splash is dark at its corners and has a light name in the middle.
    EXPECT_LT(station.pixel(station.fb().back, 5, 470)[2], 40);
    int light = 0;
    for (int x = 200; x < 600; ++x)
        light += station.pixel(station.fb().back, x, 118)[2] > 200;
    EXPECT_GT(light, 50);
}

TEST_F(Pictures, ANarrowPictureFillsOnlyItsColumns) {
    station.addPicture("rgba640.png", "narrow.png");
    load("narrow");
    EXPECT_TRUE(errors().empty());
    auto bgr0 = [&](int x, int y) {
        const uint8_t* p = station.pixel(station.fb().back, x, y);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // Bytes are blue, green, red, 0, so this is red 200, green 10, blue 20. The picture is 640
    // wide and changes colour at x = 320; from x = 640 on, the fill from SetUp must remain.
    EXPECT_EQ(bgr0(0, 0), (std::vector<int>{20, 10, 200, 0}));
    EXPECT_EQ(bgr0(319, 479), (std::vector<int>{20, 10, 200, 0}));
    EXPECT_EQ(bgr0(320, 0), (std::vector<int>{250, 60, 5, 0}));
    EXPECT_EQ(bgr0(639, 479), (std::vector<int>{250, 60, 5, 0}));
    EXPECT_EQ(bgr0(640, 0), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(bgr0(799, 479), (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(Pictures, RefusedOnAScreenOfTwoBytesAPixel) {
    DisplayStation sixteen;
    Platform& platform = sixteen.works().sys;
    // The screen has to be replaced before openScreen, because the framebuffer takes its depth
    // from it. The same picture loads on the 32-bit station, so the depth of the screen is what
    // gets it refused.
    platform.screen = std::make_unique<VirtualScreen>(800, 480, 16);
    ASSERT_TRUE(sixteen.openScreen());
    sixteen.addPicture("rgba640.png", "narrow.png");
    sixteen.works().imageName.set("narrow");
    getPng(sixteen.works());
    EXPECT_TRUE(sixteen.log().hasSystem(
        kLogError, "narrow.png image has 8 pixels not 2 or color_type is 6 not 6"));
}

TEST_F(Pictures, APanelSavedByTheVirtualScreenLoadsBackUnchanged) {
    Framebuffer& fb = station.fb();
    // The row number is added because 3200 * 7 leaves 128 modulo 256: without it every second row
    // would be alike, and rows mixed up could go unseen. The fourth byte is 0 because a loaded
    // picture has 0 there and whole buffers are compared.
    for (unsigned i = 0; i < fb.memSize; ++i)
        fb.draw[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i * 7 + i / 3200);
    // The picture must be shown first, as savePng is called on the screen and not on the draw
    // picture.
    fbRealize(&fb);
    ASSERT_TRUE(station.screen().savePng(station.file("panel.png")));
    load("panel");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(back(), station.drawCopy());
}

// A picture shown again is copied from what was decoded the first time, with the same pixels;
// a file changed in any way (content, size, time) is decoded again.
TEST_F(Pictures, APictureIsDecodedOnceUntilItsFileChanges) {
    const std::string start = std::string(ZIB_ASSETS) + "/start.png";
    const std::string other = std::string(ZIB_ASSETS) + "/img1.png";
    namespace fs = std::filesystem;
    fs::copy_file(start, station.file("screen.png"));
    load("screen");
    const auto first = back();
    EXPECT_EQ(station.works().pictures.decodes(), 1u);
    // The background is painted over, so the second load has to put all the pixels back and cannot
    // pass by doing nothing.
    station.fill(station.fb().back, 7, 7, 7);
    load("screen");
    EXPECT_TRUE(back() == first);
    EXPECT_EQ(station.works().pictures.decodes(), 1u);

    // Another picture under the same name, as a fresh station decodes it.
    fs::copy_file(other, station.file("screen.png"), fs::copy_options::overwrite_existing);
    load("screen");
    EXPECT_EQ(station.works().pictures.decodes(), 2u);
    // Another station has a store of its own, still empty, so its pixels come from a real decode
    // of the new file.
    DisplayStation fresh;
    ASSERT_TRUE(fresh.openScreen());
    fs::copy_file(other, fresh.file("screen.png"));
    fresh.works().imageName.set("screen");
    getPng(fresh.works());
    const auto& f = fresh.fb();
    EXPECT_TRUE(back() == std::vector<uint8_t>(f.back, f.back + f.memSize));
    EXPECT_FALSE(back() == first);

    // Only the time moved: decoded again all the same.
    const auto when = fs::last_write_time(station.file("screen.png"));
    fs::last_write_time(station.file("screen.png"), when - std::chrono::seconds(30));
    load("screen");
    EXPECT_EQ(station.works().pictures.decodes(), 3u);
    // Names are kept apart.
    fs::copy_file(start, station.file("start.png"));
    // The same content as the very first picture but under another name, so it counts as the
    // fourth decode. Going back to "screen" adds none, which shows that both names are held at
    // once.
    load("start");
    EXPECT_TRUE(back() == first);
    load("screen");
    EXPECT_FALSE(back() == first);
    EXPECT_EQ(station.works().pictures.decodes(), 4u);
    EXPECT_TRUE(errors().empty());
}

// A picture that cannot be used says so on every load, as without the store, and leaves the
// background as it was; also when it was fine before and then went bad or away.
TEST_F(Pictures, AnUnusablePictureGivesItsMessageOnEveryLoad) {
    std::string whole;
    ASSERT_TRUE(ReadWholeFile(std::string(ZIB_ASSETS) + "/start.png", whole));
    station.writeFile("cut.png", whole.substr(0, whole.size() / 2));
    station.writeFile("good.png", whole);
    load("good");
    const auto shown = back();
    // The cases run in order and build on each other: the good picture is in the store before its
    // file is cut and then removed. The step text is more than a label, since the loop compares it
    // to decide what to do to the file.
    const struct {
        const char* step;
        const char* name;
        const char* message;
    } cases[] = {
        {"cut", "cut", "cut.png error during reading image"},
        {"cut again", "cut", "cut.png error during reading image"},
        {"cut", "img3b", "img3b.png image could not be opened"},
        {"good cut short", "good", "good.png error during reading image"},
        {"good removed", "good", "good.png image could not be opened"},
        {"good removed", "good", "good.png image could not be opened"},
    };
    for (const auto& c : cases) {
        // 60 bytes hold the signature and the complete header chunk, 33 bytes together, so the
        // failure comes while reading the pixels.
        if (std::string(c.step) == "good cut short")
            station.writeFile("good.png", whole.substr(0, 60));
        // The step runs twice; the second time there is no file to delete, and remove just returns
        // false.
        if (std::string(c.step) == "good removed")
            std::filesystem::remove(station.file("good.png"));
        station.log().clear();
        load(c.name);
        EXPECT_EQ(errors(), std::vector<std::string>{c.message}) << c.step;
        EXPECT_TRUE(back() == shown) << c.step;
    }
    // Only the good load counted; the failed ones add nothing and leave nothing to be found later.
    EXPECT_EQ(station.works().pictures.decodes(), 1u);
}

// The plain start picture is also the closing screen and the screen saver of both models, so
// it names no power; the 120 W splash carries its orange badge below the name.
TEST_F(Pictures, OnlyTheModelSplashCarriesAPowerBadge) {
    // Counts the orange pixels in an area of 200 x 45: red above 200, green from 101 to 189, blue
    // below 60. The copy does not overwrite, so each picture can be asked for once per station.
    auto orangeInBadgeArea = [&](const char* picture) {
        std::filesystem::copy_file(std::string(ZIB_ASSETS) + "/" + picture + ".png",
                                   station.file(std::string(picture) + ".png"));
        load(picture);
        int orange = 0;
        for (int y = 225; y < 270; ++y)
            for (int x = 300; x < 500; ++x) {
                const uint8_t* p = station.pixel(station.fb().back, x, y);
                orange += p[2] > 200 && p[1] > 100 && p[1] < 190 && p[0] < 60;
            }
        return orange;
    };
    EXPECT_EQ(orangeInBadgeArea("start"), 0);
    EXPECT_GT(orangeInBadgeArea("start120"), 200);
    EXPECT_TRUE(errors().empty());
}

// Listing the folder opens a descriptor itself, but it is counted in both calls and so cancels
// out.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST_F(Pictures, EveryEarlyStopReleasesTheFile) {
    station.addPicture("rgba16.png", "deep.png");
    std::string whole;
    ASSERT_TRUE(ReadWholeFile(std::string(ZIB_ASSETS) + "/img1.png", whole));
    station.writeFile("cut.png", whole.substr(0, whole.size() / 3));
    station.writeFile("notpng.png", "plain text");
    const int before = openDescriptors();
    // The three files stop the load at different points: after the header, among the pixels and at
    // the signature. Over 20 rounds that is 60 loads, so even one path that kept its file open
    // would raise the count by 20.
    for (int round = 0; round < 20; ++round) {
        for (const char* name : {"deep", "cut", "notpng"})
            load(name);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
