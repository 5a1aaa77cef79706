// Draws one panel picture with the station's own engine on a virtual screen and saves it:
// a background picture, optionally fault boxes, meter needles as the refresh places them, or
// the spectrum plot of view 4 or 5 (on "m5a" unless a picture is named) with a sample spectrum.
//   zibyop-panel-shot --out FILE.png [--picture NAME] [--faults N] [--meters FWD,RIGHT,FULL]
//                     [--plot 4|5] [--screen main|menu|edit|status|table]
// --screen draws the soft-key bar and that screen's content with the panel's own routines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "bands/Bands.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "display/Graph.h"
#include "display/Png.h"
#include "display/TTF.h"
#include "faults/FaultBoxes.h"
#include "platform/Platform.h"
#include "sim/Sandbox.h"
#include "ui/Labels.h"
#include "ui/Menu.h"
#include "ui/Meters.h"
#include "ui/Network.h"
#include "ui/Plot.h"

namespace {

struct Options {
    std::string out;
    std::string picture = "statusB";
    bool pictureGiven = false;
    int faults = 0;
    int plotView = 0;
    bool meters = false;
    double forward = 0, right = 0, fullScale = 60;
    std::string screen;
};

// Options come in pairs of key and value, so a valid argc is odd. With "--out a.png --plot" it is
// 4: the loop reads the first pair, leaves the lone key, and the parity test at the end rejects
// the line.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--out") {
            o.out = value;
        } else if (key == "--picture") {
            o.picture = value;
            o.pictureGiven = true;
        } else if (key == "--plot") {
            o.plotView = std::atoi(value);
            if (o.plotView != 4 && o.plotView != 5) return false;
        } else if (key == "--screen") {
            o.screen = value;
            if (o.screen != "main" && o.screen != "menu" && o.screen != "edit" &&
                o.screen != "status" && o.screen != "table")
                return false;
        } else if (key == "--faults") {
            o.faults = std::atoi(value);
        } else if (key == "--meters") {
            // All three numbers are required: "30,2" converts only two and is refused.
            o.meters = std::sscanf(value, "%lf,%lf,%lf", &o.forward, &o.right, &o.fullScale) == 3;
            if (!o.meters) return false;
        } else {
            return false;
        }
    }
    // The upper limit of 7 equals the number of sample faults, so listSampleFaults never indexes
    // past its array.
    return !o.out.empty() && argc % 2 == 1 && o.faults >= 0 && o.faults <= 7;
}

// A few faults of each colour, as the panel shows them.
void listSampleFaults(Works& works, int count) {
    const struct {
        uint8_t flags;
        const char* line1;
        const char* line2;
    } samples[] = {{3, "HI SWR", "error"},       {4, "Comm", "warn "},
                   {4, "Auto Tune", "timeout"},  {1, "2-High", "temperature"},
                   {4, "Remote warn", "Usb"},    {0, "Audio read", "warning"},
                   {4, "Micro Reset", "warning"}};
    for (int i = 0; i < count; ++i) {
        FaultDef& def = works.faultTab[i];
        def.flags = samples[i].flags;
        std::snprintf(def.line1, sizeof def.line1, "%s", samples[i].line1);
        std::snprintf(def.line2, sizeof def.line2, "%s", samples[i].line2);
        // The list holds indexes into faultTab; here each sample simply sits at the index of its
        // place in the list.
        works.faultList[i] = i;
    }
    works.faultCount = count;
}

// The scale is rounded to a whole number before the angle is computed, so 59.6 counts as 60.
void needle(Works& works, int cx, double value, double fullScale) {
    const float theta =
        MeterAngle(static_cast<float>(value), static_cast<int32_t>(std::lround(fullScale)));
    DrawNeedle(works.fb, cx, theta, 255, 0, 0);
}

// FULL scales the left needle only; the right one stays on a fixed scale of 60. With "30,2,100"
// the left needle stands at 30 of 100 and the right at 2 of 60.
void meters(Works& works, const Options& o) {
    char text[32];
    needle(works, kMeterLeftX, o.forward, o.fullScale);
    needle(works, kMeterRightX, o.right, 60);
    putString(8, 155, 160, "FORWARD", 0, 0, 0, works.fb);
    std::snprintf(text, sizeof text, "%02.01fW", o.forward);
    putString(8, 180, 180, text, 0, 0, 0, works.fb);
    putString(8, 535, 160, "REFLECTED", 0, 0, 0, works.fb);
    std::snprintf(text, sizeof text, "%02.01fW", o.right);
    putString(8, 565, 180, text, 0, 0, 0, works.fb);
    putString(4, 339, 52, "14.070MHz", 0, 0, 0, works.fb);
}

// A band as the receiver shows it: a noise floor near -105 dB with a little ripple, a strong
// signal on the station frequency and a few weaker ones around it (the 854 plot points span
// the view's 160 kHz).
void sampleSpectrum(PlotRecord& plot) {
    const struct {
        double point, level, width;
    } signals[] = {{427, -42, 3}, {150, -68, 5}, {300, -80, 2}, {520, -58, 4}, {700, -75, 8}};
    // A fixed seed gives the same ripple on every run, so pictures can be compared. The unsigned
    // arithmetic wraps by definition, which the generator relies on.
    uint32_t noise = 12345;
    for (int i = 0; i < kPlotFftValues; ++i) {
        noise = noise * 1103515245u + 12345u;
        // The remainder is 0 to 599, so the ripple adds 0 to 5.99 dB and the floor lies between
        // -105 and -99.01 dB.
        double level = -105.0 + static_cast<double>((noise >> 16) % 600) / 100.0;
        for (const auto& s : signals) {
            const double d = (i - s.point) / s.width;
            // Each signal is a parabola that falls 6 dB at one width from its centre. The one at
            // point 427 with width 3 gives -42 dB there, -48 dB at 430 and -138 dB at 439, where
            // the floor wins. Levels are not summed: the highest one is kept.
            const double peak = s.level - 6.0 * d * d;
            if (peak > level) level = peak;
        }
        plot.spectrum[i] = static_cast<float>(level);
    }
}

// Needs works.plotData to point at a record already, as main arranges; the spectrum is written
// through it before the grid is drawn.
void plot(Works& works, int view) {
    InitGrid(works);
    works.workView = view;
    SetPlotLayout(works, view);
    works.freq = 14070000;
    sampleSpectrum(*works.plotData);
    DrawGrid(works);
}

// A station in the chosen screen with sample values, drawn by LoadButtons.
void panelScreen(Works& works, const std::string& screen) {
    // Both initialisers run before the sample values are stored, so neither can replace them.
    InitGlobalVar(works);
    InitTabAntenna(works, 0);
    works.freq = 14070000;
    works.ModeWorkIdx = 1;
    works.byPassAmpl = 0;
    works.Attenuator = 1;
    works.ampStat0 = kAmpStat0CoaxRxTx;
    works.region = '0';
    works.powerModel = '0';
    // These copies take the characters alone, without a terminating zero; each length must match
    // its literal if the text is changed.
    std::memcpy(works.ampVersion, "1.02.03", 7);
    std::memcpy(works.ee0, "ZY0012345", 9);
    std::memcpy(works.ee1, "HF60", 4);
    works.rawCurrent = 1200;
    works.boardData[0] = 0x12;
    works.boardData[1] = 140;
    works.boardData[2] = 176;
    works.boardData[3] = 160;
    CntIP = 3;
    works.temp1 = 31.5f;
    works.temp2 = 29.0f;
    const uint8_t ip[4] = {192, 168, 1, 50}, mask[4] = {255, 255, 255, 0};
    for (int i = 0; i < 4; ++i) {
        IP_v[i] = ip[i];
        NetMask_v[i] = mask[i];
    }
    SplitAddrInv(IP, IP_v);
    SplitAddrInv(NetMask, NetMask_v);
    InitMenuVesk(works);
    // "main" matches no branch and is drawn from the state set up above; parse has already refused
    // unknown names.
    if (screen == "menu" || screen == "edit") {
        works.screenState = screen == "menu" ? kScreenMenu : kScreenEdit;
        works.menuIdx = 9;
    } else if (screen == "status") {
        works.viewFlags = kViewFlagStatus;
    } else if (screen == "table") {
        works.screenState = kScreenTable;
        works.viewFlags = kViewFlagMemoryTable;
        works.editRow = 5;
        works.editCol = 1;
    }
    LoadButtons(works);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: zibyop-panel-shot --out FILE.png [--picture NAME] [--faults 0-7] "
                     "[--meters FWD,RIGHT,FULL] [--plot 4|5]\n"
                     "                     [--screen main|menu|edit|status|table]\n");
        return 2;
    }
    // The sandbox is created only after the options have been accepted, so a usage error leaves no
    // directory behind.
    const std::string root = PrepareSandbox({});
    if (root.empty()) return 1;
    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<SystemLog>(true);
    platform.shell = std::make_unique<ScriptedShell>();
    platform.clock = std::make_unique<SystemClock>();
    auto screen = std::make_unique<VirtualScreen>();
    // Taken before the pointer is moved into the platform. The move transfers ownership but leaves
    // the object where it is, so the reference stays valid for saving the picture at the end.
    const VirtualScreen& panel = *screen;
    platform.screen = std::move(screen);

    Works works(platform);
    // Works gets plain pointers to the plot record, the mutex and the framebuffer; main owns them
    // and keeps them alive through all the drawing below.
    PlotRecord plotRecord{};
    works.plotData = &plotRecord;
    std::mutex serMut;
    works.serMut = &serMut;
    auto fb = fbInit(works);
    works.fb = fb.get();
    LoadStationFonts(works);
    // The plot brings its own background only when no picture was named, which is why pictureGiven
    // is kept apart from the default name.
    if (options.plotView != 0 && !options.pictureGiven) options.picture = "m5a";
    works.imageName.set(options.picture);
    getPng(works);
    fbSetBack(works.fb);
    if (options.meters) meters(works, options);
    if (options.plotView != 0) plot(works, options.plotView);
    listSampleFaults(works, options.faults);
    // Without a screen name the fault boxes are drawn directly; with one, LoadButtons does the
    // drawing from the sample state.
    if (options.screen.empty())
        DrawError(works);
    else
        panelScreen(works, options.screen);
    fbRealize(works.fb);
    const bool saved = panel.savePng(options.out);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", options.out.c_str());
    // With an error code the removal does not throw, and a failed cleanup leaves the exit status
    // to say only whether the picture was saved.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return saved ? 0 : 1;
}
