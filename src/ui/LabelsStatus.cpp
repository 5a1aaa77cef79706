/*
 * Draws the status page over the panel, marks transmission, and chooses the background picture for
 * the working view. ViewStatusInfo draws only while the status flag is set and may start the
 * serial link thread. EscFromStatus clears that flag and calls SetWorkImg, which restores the
 * picture and can set the link setting back to '0'. ViewStatusTX stays silent while the status
 * page is up.
 */
#include <cstdio>
#include <string>

#include "amp/Temperature.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "display/Fb.h"
#include "display/Png.h"
#include "faults/Faults.h"
#include "ui/Labels.h"
#include "ui/LabelsDraw.h"
#include "ui/Menu.h"
#include "ui/Network.h"
#include "ui/Plot.h"
#include "ui/Readers.h"

namespace {

// A fixed-size field that need not end in NUL, as a text.
template <typename Char, size_t N>
std::string fieldText(const Char (&field)[N]) {
    // Stops at the first NUL or after N characters, whichever comes first, so a completely filled
    // field is never read past its end.
    std::string s;
    for (size_t i = 0; i < N && field[i] != 0; ++i)
        s += static_cast<char>(field[i]);
    return s;
}

double toUnit(Works& works, float celsius) {
    return works.TempMode == 1 ? ConversionCelsius_to_Fahrenheit(celsius) : celsius;
}

void line(Works& works, int n, const char* caption, const std::string& value) {
    // Rows are 22 pixels apart: row 0 lies at y 110 and row 11 at 352. A null caption leaves the
    // left column blank, so the row reads as a continuation of the one above.
    const int y = 110 + 22 * n;
    if (caption != nullptr) text(works, 8, 5, y, caption, kWhite);
    text(works, 8, 180, y, value, kWhite);
}

}  // namespace

void ViewStatusInfo(Works& works) {
    // Compares the whole flag byte, so another view flag set beside the status flag also keeps the
    // page from being drawn.
    if (works.viewFlags != kViewFlagStatus) return;
    namespace p = setup_pos;
    // The setting doubles as a run-once mark: it becomes '1' before the thread starts, so the next
    // drawing pass does not start it again. SetWorkImg can put it back to '0'.
    if (works.setup != nullptr && works.setup->is(p::SerialLink, '0')) {
        works.setup->set(p::SerialLink, '1');
        StartThreadZIB(works);
    }
    const bool fahrenheit = works.TempMode == 1;
    const uint8_t region = works.region, model = works.powerModel;
    line(works, 0, "VERSION",
         formatted("SW ver. %s, FW ver. %s", works.swVersion, fieldText(works.ampVersion).c_str()));
    line(works, 1, "SN",
         formatted("%s (%s), TYPE: %s, MAXPOWER: %s", fieldText(works.ee0).c_str(),
                   fieldText(works.ee1).c_str(),
                   region == '0'   ? "EU"
                   : region == '1' ? "USA"
                                   : "",
                   model == '0'   ? "60W"
                   : model == '1' ? "120W"
                                  : ""));
    line(works, 2, "POWER",
         formatted("FWD:%02.01f, RFL:%02.01f , PW:%02.01f, SWR:%02.01f",
                   static_cast<double>(works.fwd.load()), static_cast<double>(works.refl.load()),
                   static_cast<double>(works.pwrIn.load()), static_cast<double>(works.swr.load())));
    // Tested after the switch above, so the pass that starts the link already shows freq instead
    // of ampFreq.
    const bool serialLink = works.setup != nullptr && works.setup->is(p::SerialLink, '1');
    line(works, 3, "FREQUENCY",
         formatted("%ldHz",
                   static_cast<long>(serialLink ? works.freq.load() : works.ampFreq.load())));
    // Read once so that both figures describe the same sample. A raw value of 2048 gives 2048 /
    // 4096 * 14.05 = 7.025, shown as "007.0A (2048.0)".
    const float raw = works.rawCurrent;
    line(works, 4, "TEMPERATURE",
         formatted(fahrenheit ? "Current:%05.01fA (%05.01f), Tbrd:%04.02f°F, Thsk:%04.02f°F"
                              : "Current:%05.01fA (%05.01f), Tbrd:%04.02f°C, Thsk:%04.02f°C",
                   raw / 4096.0 * 14.05, static_cast<double>(raw), toUnit(works, works.temp1),
                   toUnit(works, works.temp2)));
    line(works, 5, nullptr,
         formatted(fahrenheit ? "CPU:%4.01f°F, GPU:%4.01f°F" : "CPU:%2.01f°C, GPU:%2.01f°C",
                   toUnit(works, works.cpuTemp), toUnit(works, works.gpuTemp)));
    line(works, 6, nullptr,
         formatted(fahrenheit ? "Set Point Alarm %4.01f°F" : "Set Point Alarm %04.02f°C",
                   toUnit(works, works.MaxTemperature)));
    line(works, 7, "LAN", formatted("IP:%s, NetMask:%s ", IP.get().c_str(), NetMask.get().c_str()));
    line(works, 8, nullptr,
         formatted("Gateway:%s, DNS:%s ", Gateway.get().c_str(), DNS.get().c_str()));
    line(works, 9, "STATUS",
         formatted("State 0x%02x 0x%02x,ES:%d,ER:%d", works.ampStat0.load(), works.ampStat1.load(),
                   works.retryTotal.load(), works.cmdFailCount.load()));
    line(works, 10, nullptr,
         ExistError(works, kFaultTrxLink) != 0 ? "No EXT IO data" : "EXT IO connected");
    line(works, 11, "AMPL",
         formatted("ver. %x, V12: %02.01fV, V15: %02.01fV, Vamp: %02.01fV",
                   works.boardData[0].load(),
                   static_cast<double>(CalvTensVadcAmp(works, works.boardData[1])),
                   static_cast<double>(CalvTensVadcAmp(works, works.boardData[2])),
                   static_cast<double>(CalvTensVadcAmp(works, works.boardData[3]))));
    if (works.screenState == kScreenMain) text(works, 8, 300, 400, works.dateText.get(), kWhite);
}

void ViewStatusTX(Works& works) {
    if ((works.viewFlags & kViewFlagStatus) != 0) return;
    if ((works.ampStat1 & kAmpStat1Transmit) == 0) return;
    fill(works, 375, 429, 175, 209, kAlertRed);
    text(works, 8, 390, 200, "TX", kWhite);
}

void SetWorkImg(Works& works) {
    const bool big = works.powerModel == '1';
    // Views 4 and 5 share one picture and differ in their plot layout. A view outside 1..5 keeps
    // the image name already set, and that picture is loaded again below.
    switch (works.workView) {
        case 1:
        case 3:
            works.imageName.set(big ? "img1b" : "img1");
            break;
        case 2:
            works.imageName.set(big ? "img3b" : "img3");
            break;
        case 4:
            works.imageName.set("m5a");
            SetPlotLayout(works, 4);
            break;
        case 5:
            works.imageName.set("m5a");
            SetPlotLayout(works, 5);
            break;
        default:
            break;
    }
    getPng(works);
    fbSetBack(works.fb);
    // With ModeWorkIdx 1 the setting stays as it is; in the other modes '0' lets the next status
    // page start the link thread again.
    if (works.ModeWorkIdx != 1 && works.setup != nullptr)
        works.setup->set(setup_pos::SerialLink, '0');
}

int EscFromStatus(Works& works) {
    if ((works.viewFlags & kViewFlagStatus) == 0) return 0;
    // Clears the status bit in one atomic step, so flags changed by another thread at the same
    // moment are kept. The result is 1 if a status page was left and 0 if none was showing.
    works.viewFlags.fetch_and(static_cast<uint8_t>(~kViewFlagStatus));
    SetWorkImg(works);
    return 1;
}
