// The pictures of start-up and shutdown: the start picture with its countdown, the picture
// shown once start-up is done, and the closing screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/PassPhrase.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "display/DisplayFixture.h"
#include "display/Png.h"
#include "display/TTF.h"
#include "platform/StopSignal.h"
#include "station/StartupThreads.h"
#include "station/Station.h"

namespace {

namespace fs = std::filesystem;

// Works once per name and station: copy_file throws when the target already exists, and it also
// throws when the asset is missing.
void installPictures(DisplayStation& station, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        fs::copy_file(std::string(ZIB_ASSETS) + "/" + name + ".png",
                      station.file(std::string(name) + ".png"));
    }
}

// Ends the countdown after a number of its one-second sleeps.
class CountdownClock : public VirtualClock {
  public:
    // The count has to be at least 1. From 0 the first sleep takes it to -1, the test for exactly
    // 0 fails and the countdown is not ended.
    explicit CountdownClock(int sleeps) : left_(sleeps) {}
    void sleepUs(int64_t us) override {
        VirtualClock::sleepUs(us);
        if (--left_ == 0) startInitThread = 0;
    }

  private:
    int left_;
};

TEST(Countdown, EachSecondRedrawsTheStartPictureWithTheNextNumber) {
    DisplayStation station;
    ASSERT_TRUE(station.openScreen());
    installPictures(station, {"start"});
    LoadStationFonts(station.works());
    station.works().imageName.set("start");
    getPng(station.works());

    Platform& platform = station.works().sys;
    std::unique_ptr<Clock> clock = std::make_unique<CountdownClock>(3);
    // Swapping keeps the station's own clock alive in the local variable, so the second swap can
    // put it back. LoadThread runs here in the test's own thread and needs the flag cleared by the
    // third sleep, which leaves the lines for 5, 4 and 3.
    std::swap(platform.clock, clock);
    waitZIB = 5;
    startInitThread = 1;
    LoadThread(station.works());
    std::swap(platform.clock, clock);

    EXPECT_EQ(station.log().progressTexts(),
              (std::vector<std::string>{"Time Loading ... 5..\n", "Time Loading ... 4..\n",
                                        "Time Loading ... 3..\n"}));
    // Only the last number shows: every frame starts again from the background.
    Framebuffer& fb = station.fb();
    fbSetBack(&fb);
    putString(9, 300, 400, "Loading ... 3", 255, 255, 255, &fb);
    EXPECT_EQ(station.screen().pixels(), station.drawCopy());
    // The bare background has to differ from the screen, or the match above would also hold with
    // no number drawn at all.
    fbSetBack(&fb);
    EXPECT_NE(station.screen().pixels(), station.drawCopy());
}

class StationScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stop request is shared by the whole process, so it is cleared before and after each
        // test; a leftover one would reach the next station started.
        ClearStopRequest();
        // The screens alone: no amplifier link runs beside the start-up and the shutdown.
        works.entries.Linear = nullptr;
        station.writeFile(kPassPhrasePath, "x\n");
        station.writeFile("/opt/set/setup.txt", "WebSocket: 0\n");
    }
    void TearDown() override { ClearStopRequest(); }
    // The request comes first because the wait runs in this same thread, and nothing after it
    // could end it.
    void stop() {
        RequestStop();
        WaitWhileRunning(works);
        StopStation(works);
    }

    DisplayStation station;
    // Bound to a part of station, so it must stay declared after it: members are initialised in
    // order of declaration.
    Works& works = station.works();
};

TEST_F(StationScreens, StartUpEndsOnTheStatusPictureAndShutdownShowsTheClosingScreen) {
    installPictures(station, {"start", "statusB"});
    works.entries.timer = nullptr;  // the refresh would paint over the start-up's last picture
    StartStation(works);
    ASSERT_NE(works.fb, nullptr);
    // Copied before stop(), which paints the closing screen over it.
    const std::vector<uint8_t> afterStart = station.screen().pixels();
    stop();
    const std::vector<uint8_t> closing = station.screen().pixels();
    EXPECT_TRUE(station.log().hasProgress("Close..\n"));

    works.imageName.set("statusB");
    getPng(works);
    EXPECT_EQ(afterStart, std::vector<uint8_t>(works.fb->back, works.fb->back + works.fb->memSize));

    // The closing screen is the start picture with the white message near its bottom, all
    // of it on the screen: nothing wrapped round onto the left edge.
    works.imageName.set("start");
    getPng(works);
    const uint8_t* start = works.fb->back;
    // With no changed pixel, left would stay 800 and right 0, and both edge checks would pass; the
    // count of white pixels rules that out.
    int changed = 0, white = 0, left = 800, right = 0;
    for (int y = 360; y < 420; ++y) {
        for (int x = 0; x < 800; ++x) {
            // A row is 800 pixels of 4 bytes, 3200 bytes, so x = 300, y = 400 lies at 1,281,200.
            // The bytes run blue, green, red, and the red one alone decides whether a pixel counts
            // as changed.
            const size_t at = size_t(y) * 3200 + size_t(x) * 4;
            if (closing[at + 2] == start[at + 2]) continue;
            ++changed;
            white += closing[at] == 255 && closing[at + 1] == 255 && closing[at + 2] == 255;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GT(white, 200);
    // Text running past the right edge would continue in the first columns of a later row and pull
    // left down towards 0. The limit on right keeps at least columns 792 to 799 free.
    EXPECT_GT(left, 250);
    EXPECT_LT(right, 792);
    // The top 300 rows must be the untouched start picture. Rows 300 to 359 and those from 420
    // down are not compared.
    EXPECT_EQ(std::vector<uint8_t>(closing.begin(), closing.begin() + 3200 * 300),
              std::vector<uint8_t>(start, start + 3200 * 300));
}

TEST_F(StationScreens, TheClosingScreenIsDrawnAfterTheLastRefresh) {
    installPictures(station, {"start", "statusB"});
    works.setup->set(setup_pos::EnableTime, '1');
    StartStation(works);
    ASSERT_NE(works.fb, nullptr);
    // Without this wait the stop could come before the refresh thread ever ran, and the test would
    // show nothing about their order.
    ASSERT_TRUE(waitFor([&] { return thrTime.alive(); }));
    stop();
    const std::vector<uint8_t> closing = station.screen().pixels();
    works.imageName.set("start");
    getPng(works);
    // A refresh painting after the closing screen would leave its traces in these rows.
    EXPECT_EQ(std::vector<uint8_t>(closing.begin(), closing.begin() + 3200 * 300),
              std::vector<uint8_t>(works.fb->back, works.fb->back + 3200 * 300));
}

// The amplifier link reports the model during the second start-up waits for it.
class ModelReportClock : public VirtualClock {
  public:
    explicit ModelReportClock(Works& works) : works_(works) {}
    void sleepUs(int64_t us) override {
        VirtualClock::sleepUs(us);
        // Only a sleep of exactly one second brings the report, and only while the model is still
        // 255, so a value set earlier is kept.
        if (us == 1'000'000 && works_.powerModel == 255) works_.powerModel = '1';
    }

  private:
    Works& works_;
};

TEST_F(StationScreens, TheHundredTwentyWattModelStartsOnItsOwnPicture) {
    std::unique_ptr<Clock> clock = std::make_unique<ModelReportClock>(works);
    // Installed before the start, which does the waiting, and taken out only after stop(), when
    // the station has finished with it.
    std::swap(works.sys.clock, clock);
    StartStation(works);
    stop();
    // No pictures are installed here, so each attempt to open one fails and the log names the
    // picture that was asked for.
    EXPECT_TRUE(station.log().hasSystem(kLogError, "start120.png image could not be opened"));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "statusB.png image could not be opened"));
    std::swap(works.sys.clock, clock);
}

TEST_F(StationScreens, WithoutAScreenTheStationRunsOn) {
    station.screen().failAt(VirtualScreen::Fail::open);
    installPictures(station, {"start", "statusB"});
    StartStation(works);
    EXPECT_EQ(works.fb, nullptr);
    stop();
    int failures = 0;
    for (const auto& line : station.log().systemLines())
        failures += line.text == "Unable to read framebuffer device: /dev/fb0\n";
    // Exactly one line: later drawing must not try the device again or repeat the error.
    EXPECT_EQ(failures, 1);
    EXPECT_NE(station.log().indexOfSystem("Zadadedidezu operations end"), -1);
    EXPECT_EQ(station.log().progressTexts().back(), "Closed!\n");
}

}  // namespace
