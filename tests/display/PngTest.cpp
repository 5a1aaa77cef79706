#include "display/Png.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "display/DisplayFixture.h"
#include "platform/Files.h"

namespace {

class Pictures : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        station.fill(station.fb().back, 1, 2, 3);
    }
    std::vector<uint8_t> back() {
        return {station.fb().back, station.fb().back + station.fb().memSize};
    }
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
    station.writeFile("header.png", whole.substr(0, 20));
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
    for (unsigned i = 0; i < fb.memSize; ++i)
        fb.draw[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i * 7 + i / 3200);
    fbRealize(&fb);
    ASSERT_TRUE(station.screen().savePng(station.file("panel.png")));
    load("panel");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(back(), station.drawCopy());
}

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
    for (int round = 0; round < 20; ++round) {
        for (const char* name : {"deep", "cut", "notpng"})
            load(name);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
