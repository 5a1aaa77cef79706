#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bands/Bands.h"
#include "core/Works.h"
#include "display/DisplayFixture.h"
#include "display/Graph.h"
#include "display/TTF.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

// A station on a virtual screen with the panel's faces, its menu and a black background. A
// frame drawn by LoadButtons is compared, one rectangle at a time, with a reference drawn
// directly with the engine on the same background.
class ScreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(station.openScreen());
        InitGlobalVar(works());
        LoadStationFonts(works());
        InitTabAntenna(works(), 0);
        InitMenuVesk(works());
        station.fill(station.fb().back, 0, 0, 0);
    }
    Works& works() { return station.works(); }

    std::vector<uint8_t> frame() {
        fbSetBack(works().fb);
        LoadButtons(works());
        return station.drawCopy();
    }

  public:
    std::vector<uint8_t> reference(const std::function<void()>& draw) {
        fbSetBack(works().fb);
        draw();
        return station.drawCopy();
    }
    void put(int slot, int x, int y, const std::string& text, uint8_t r, uint8_t g, uint8_t b) {
        putString(slot, x, y, text.c_str(), r, g, b, works().fb);
    }
    void fillRows(int x1, int x2, int top, int bottom, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = top; y <= bottom; ++y)
            DrawHorizontalLine(x1, y, x2, r, g, b, works().fb, 0);
    }
    // Pixels x1..x2, y1..y2 (both included) that differ between two pictures.
    int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1,
                    int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const size_t at = y * station.fb().lineSize + x * station.fb().pixelSize;
                if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) ++n;
            }
        return n;
    }
    // Pixels of one colour in a rectangle of a picture.
    int count(const std::vector<uint8_t>& p, int x1, int y1, int x2, int y2, uint8_t r, uint8_t g,
              uint8_t b) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const size_t at = y * station.fb().lineSize + x * station.fb().pixelSize;
                if (p[at] == b && p[at + 1] == g && p[at + 2] == r) ++n;
            }
        return n;
    }

    DisplayStation station;
};
