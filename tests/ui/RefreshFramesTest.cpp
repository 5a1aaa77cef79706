// The refresh pass that restores and shows only what it drew, held to the whole frame: two
// stations take the same steps (readings, labels, fault boxes, views, pages, a failure) and
// every presented screen must be the same, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/SetupRecord.h"
#include "display/Png.h"
#include "ui/Menu.h"
#include "ui/PanelState.h"
#include "ui/RefreshScene.h"

namespace {

// One stage of the script. The change is applied once, before the first of its passes, and nothing
// is undone afterwards, so a step starts from the state its predecessors left and the order of the
// list matters.
struct Step {
    const char* what;
    int passes;
    std::function<void(RefreshScene&)> change;
};

// Sets a page up directly on the Works. getPng and fbSetBack get no picture name of their own, so
// imageName has to be set before them.
void openPage(RefreshScene& scene, uint8_t flag, const char* picture, int state) {
    Works& w = scene.works();
    w.setup->set(setup_pos::SerialLink, '1');  // the status page starts no link thread then
    w.viewFlags = flag;
    w.screenState = state;
    w.imageName.set(picture);
    getPng(w);
    fbSetBack(w.fb);
}

// Built on the first call and shared by both runs. The lambdas capture nothing, so a scene's run
// leaves nothing behind in them for the next one.
const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"view 1, meters moving", 6, [](RefreshScene&) {}},
        {"power in dBm", 3, [](RefreshScene& s) { s.works().PowerUnits = 1; }},
        {"fault boxes", 4,
         [](RefreshScene& s) {
             // Two faults are raised together so that the next step can clear one while the other
             // stays.
             AddErrore(s.works(), kFaultComm);
             AddErrore(s.works(), kFaultHighSwr);
         }},
        {"a fault cleared", 3, [](RefreshScene& s) { DeleteErrore(s.works(), kFaultComm); }},
        {"antenna key label", 3, [](RefreshScene& s) { s.works().antenna = 2; }},
        {"another band", 3, [](RefreshScene& s) { s.works().catFreq = 7100000; }},
        {"view 2", 4, [](RefreshScene& s) { s.showView(2); }},
        {"view 3", 3, [](RefreshScene& s) { s.showView(3); }},
        {"view 4, spectrum moving", 4, [](RefreshScene& s) { s.showView(4); }},
        {"view 5", 3, [](RefreshScene& s) { s.showView(5); }},
        {"menu", 3,
         [](RefreshScene& s) {
             s.works().screenState = kScreenMenu;
             s.works().menuIdx = 9;
         }},
        {"menu row moved", 2, [](RefreshScene& s) { s.works().menuIdx = 10; }},
        {"main screen, view 1, no peaks", 3,
         [](RefreshScene& s) {
             // showView leaves screenState alone, so the menu has to be left here as well.
             s.works().screenState = kScreenMain;
             s.works().EnablePwrPeak = 0;
             s.showView(1);
         }},
        {"status page", 3,
         [](RefreshScene& s) { openPage(s, kViewFlagStatus, "status", kScreenMain); }},
        {"status page closed", 2, [](RefreshScene& s) { EscFromStatus(s.works()); }},
        {"memory table", 2,
         [](RefreshScene& s) { openPage(s, kViewFlagMemoryTable, "statusB", kScreenTable); }},
        {"memory table closed", 2,
         [](RefreshScene& s) {
             s.works().viewFlags = 0;
             s.works().screenState = kScreenMain;
             SetWorkImg(s.works());
         }},
        {"failure screen", 3,
         [](RefreshScene& s) {
             // Passes run only between steps, so the next one sees the message and the code
             // together.
             s.works().failMsg.set("Serial");
             s.works().failCode = fail_code::Serial;
         }},
        {"failure handled", 3, [](RefreshScene& s) { s.works().failCode = fail_code::Handled; }},
        {"view 2, the view 1 picture reloaded over it", 3,
         [](RefreshScene& s) {
             s.showView(2);
             s.works().reloadImg = 1;
         }},
    };
    return all;
}

// Runs every step on a scene and hands each pass's screen to see(step, pass, pixels).
void runSteps(RefreshScene& scene,
              const std::function<void(const Step&, int, const std::vector<uint8_t>&)>& see) {
    // The pass number runs on across steps: the first step takes 0 to 5, the second 6 to 8. It
    // drives the readings and also serves the test as frame index.
    int n = 0;
    for (const Step& step : steps()) {
        step.change(scene);
        for (int i = 0; i < step.passes; ++i, ++n) {
            scene.setReadings(n);
            scene.pass();
            see(step, n, scene.station.screen().pixels());
        }
    }
}

// Names the first differing pixel, at four bytes a pixel and 800 pixels a row: byte 3300 is pixel
// 825, so x 25, y 1. When the common length matches, only the sizes can differ, and they are
// returned instead.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            const size_t pixel = i / 4;
            return "first at x " + std::to_string(pixel % 800) + ", y " +
                   std::to_string(pixel / 800);
        }
    }
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// The reference run draws whole frames without the glyph cache and keeps a copy of each screen;
// the second run uses the cache and partial copies, so both shortcuts are checked at once. The
// first scene is gone before the second is built.
TEST(RefreshFrames, EveryShownFrameIsTheWholeFramesPixels) {
    std::vector<std::vector<uint8_t>> whole;
    {
        UseGlyphCache(false);
        RefreshScene scene(ZIB_ASSETS, true);
        ASSERT_TRUE(scene.ready());
        runSteps(scene, [&](const Step&, int, const std::vector<uint8_t>& shown) {
            whole.push_back(shown);
        });
    }
    UseGlyphCache(true);
    RefreshScene scene(ZIB_ASSETS, false);
    ASSERT_TRUE(scene.ready());
    int differing = 0;
    runSteps(scene, [&](const Step& step, int n, const std::vector<uint8_t>& shown) {
        // Both runs walk the same 62 passes, so n always has its recorded frame.
        if (shown == whole[n]) return;
        ++differing;
        // A non-fatal failure lets the run go on, so each differing pass is reported with its
        // step.
        ADD_FAILURE() << "pass " << n << " (" << step.what
                      << "): " << firstDifference(shown, whole[n]);
    });
    EXPECT_EQ(differing, 0);
    // The steps really change the screen: frames of different views differ.
    EXPECT_FALSE(whole.front() == whole.back());
}

}  // namespace
