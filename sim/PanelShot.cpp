// Draws one panel picture with the station's own engine on a virtual screen and saves it:
// a background picture, optionally fault boxes and meter needles as the refresh places them.
//   zibyop-panel-shot --out FILE.png [--picture NAME] [--faults N] [--meters FWD,RIGHT,FULL]
//                     [--screen main|menu|edit|status|table]
// --screen draws the soft-key bar and that screen's content with the panel's own routines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "ui/MenuPeers.h"

namespace {

struct Options {
    std::string out;
    std::string picture = "statusB";
    int faults = 0;
    bool meters = false;
    double forward = 0, right = 0, fullScale = 60;
    std::string screen;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--out") {
            o.out = value;
        } else if (key == "--picture") {
            o.picture = value;
        } else if (key == "--screen") {
            o.screen = value;
            if (o.screen != "main" && o.screen != "menu" && o.screen != "edit" &&
                o.screen != "status" && o.screen != "table")
                return false;
        } else if (key == "--faults") {
            o.faults = std::atoi(value);
        } else if (key == "--meters") {
            o.meters = std::sscanf(value, "%lf,%lf,%lf", &o.forward, &o.right, &o.fullScale) == 3;
            if (!o.meters) return false;
        } else {
            return false;
        }
    }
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
        works.faultList[i] = i;
    }
    works.faultCount = count;
}

void needle(Works& works, int cx, double value, double fullScale) {
    const double theta = (0.24 - value * 0.48 / fullScale) * 3.141692653;
    const int x =
        static_cast<int>(cx - 200 * std::sin(theta) + 15 * std::cos(theta + 1.5708463265));
    const int y =
        static_cast<int>(260 - 200 * std::cos(theta) + 15 * std::sin(theta + 1.5708463265));
    for (int dx = -1; dx <= 1; ++dx)
        DrawLine(cx + dx, 260, x, y, 255, 0, 0, works.fb, 0);
}

void meters(Works& works, const Options& o) {
    char text[32];
    needle(works, 210, o.forward, o.fullScale);
    needle(works, 590, o.right, 60);
    putString(8, 155, 160, "FORWARD", 0, 0, 0, works.fb);
    std::snprintf(text, sizeof text, "%02.01fW", o.forward);
    putString(8, 180, 180, text, 0, 0, 0, works.fb);
    putString(8, 535, 160, "REFLECTED", 0, 0, 0, works.fb);
    std::snprintf(text, sizeof text, "%02.01fW", o.right);
    putString(8, 565, 180, text, 0, 0, 0, works.fb);
    putString(4, 339, 52, "14.070MHz", 0, 0, 0, works.fb);
}

// A station in the chosen screen with sample values, drawn by LoadButtons.
void panelScreen(Works& works, const std::string& screen) {
    InitGlobalVar(works);
    InitTabAntenna(works, 0);
    works.freq = 14070000;
    works.ModeWorkIdx = 1;
    works.byPassAmpl = 0;
    works.Attenuator = 1;
    works.ampStat0 = kAmpStat0CoaxRxTx;
    works.region = '0';
    works.powerModel = '0';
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
    std::memcpy(IP_v, ip, 4);
    std::memcpy(NetMask_v, mask, 4);
    SplitAddrInv(IP, IP_v);
    SplitAddrInv(NetMask, NetMask_v);
    InitMenuVesk(works);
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
                     "[--meters FWD,RIGHT,FULL] [--screen main|menu|edit|status|table]\n");
        return 2;
    }
    const std::string root = PrepareSandbox({});
    if (root.empty()) return 1;
    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<SystemLog>(true);
    platform.shell = std::make_unique<ScriptedShell>();
    platform.clock = std::make_unique<SystemClock>();
    auto screen = std::make_unique<VirtualScreen>();
    const VirtualScreen& panel = *screen;
    platform.screen = std::move(screen);

    Works works(platform);
    auto fb = fbInit(works);
    works.fb = fb.get();
    LoadStationFonts(works);
    works.imageName.set(options.picture);
    getPng(works);
    fbSetBack(works.fb);
    if (options.meters) meters(works, options);
    listSampleFaults(works, options.faults);
    if (options.screen.empty())
        DrawError(works);
    else
        panelScreen(works, options.screen);
    fbRealize(works.fb);
    const bool saved = panel.savePng(options.out);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", options.out.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return saved ? 0 : 1;
}
