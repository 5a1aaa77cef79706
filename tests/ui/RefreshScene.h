#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bands/Bands.h"
#include "core/Works.h"
#include "display/DisplayFixture.h"
#include "display/Fb.h"
#include "display/TTF.h"
#include "faults/Faults.h"
#include "ui/Labels.h"
#include "ui/Menu.h"
#include "ui/Plot.h"
#include "ui/Refresh.h"

// A station on the operating screen with the panel's pictures, faces and menu, whose refresh
// passes run one at a time on the virtual clock: the refresh benchmark and the test that holds
// the cheap frame to the whole one both drive it. The readings move with the pass number, as
// on a transmitting unit, so that two scenes given the same numbers draw the same frames.
class RefreshScene {
  public:
    // wholeFrames: every pass copies the whole background and the whole frame.
    RefreshScene(const std::string& assets, bool wholeFrames) {
        for (const auto& entry : std::filesystem::directory_iterator(assets)) {
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(),
                                           station.file(entry.path().filename().string()));
        }
        if (!station.openScreen()) return;
        Works& w = works();
        fbUseWholeCopies(w.fb, wholeFrames);
        InitFaultTable(w);
        LoadStationFonts(w);
        InitTabAntenna(w, 0);
        InitMenuVesk(w);
        w.running = 1;
        w.refreshUsec = 10000;
        w.ModeWorkIdx = 2;  // the frequency from the CAT poll: no link thread needed
        w.catFreq = 14070000;
        w.EnablePwrPeak = 1;
        w.ViewTimeStr = 1;
        w.SaveScreenIdx = 4;
        w.lastKeyTime = w.sys.clock->wallTime();
        RefreshStart(w);
        showView(1);
    }
    bool ready() { return works().fb != nullptr; }
    Works& works() { return station.works(); }

    void showView(int view) {
        works().workView = view;
        SetWorkImg(works());
    }

    // Readings of pass n: powers and SWR swing, the spectrum's signals drift.
    void setReadings(int n) {
        Works& w = works();
        const double phase = n * 0.37;
        w.fwd = static_cast<float>(32 + 25 * std::sin(phase));
        w.pwrPeak = w.fwd.load();
        w.refl = static_cast<float>(3 + 2.5 * std::sin(phase * 1.3));
        w.swr = static_cast<float>(1.6 + 0.5 * std::sin(phase * 0.7));
        w.pwrIn = static_cast<float>(4 + 3 * std::cos(phase));
        float* spectrum = w.plotData->spectrum;
        uint32_t noise = 12345u + static_cast<uint32_t>(n) * 7919u;
        for (int i = 0; i < kPlotFftValues; ++i) {
            noise = noise * 1103515245u + 12345u;
            double level = -105.0 + static_cast<double>((noise >> 16) % 600) / 100.0;
            const double d = (i - 427 - 40 * std::sin(phase * 0.2)) / 4.0;
            const double signal = -45.0 + 8 * std::sin(phase) - 6.0 * d * d;
            if (signal > level) level = signal;
            spectrum[i] = static_cast<float>(level);
        }
    }

    int32_t pass() { return RefreshPass(works()); }
    const uint8_t* screen() { return works().fb->screen; }
    unsigned bytes() { return works().fb->memSize; }

    DisplayStation station;
};
