/*
 * Draws the part of the screen above the soft keys, chosen by what is being shown. DrawParameters
 * tests the conditions in order of priority, and the first that holds decides the content: nothing
 * during a failure, the menu rows, the firmware notice, the memory table, or the operating
 * screen's hint line and status boxes. The helpers read the shared station state and draw straight
 * into the frame. Table rows are taken as a copy first, and text that ends at the right edge is
 * measured before it is placed.
 */
#include <cstdio>
#include <string>

#include "amp/Temperature.h"
#include "bands/Bands.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"
#include "ui/LabelsDraw.h"
#include "ui/Menu.h"
#include "ui/Network.h"
#include "ui/Readers.h"

namespace {

// The x where right-aligned values end: a value 100 wide starts at 690.
constexpr int kValueRight = 790;

// The buffer starts zeroed, so a parameter that writes nothing gives an empty string.
std::string menuValue(Works& works, int index) {
    char value[32] = {};
    LoadParameterMenu(works, value, sizeof value, index, 0);
    return value;
}

void menuRow(Works& works, int index, int baseline) {
    const MenuEntry& e = menuPar[index];
    text(works, 1, 20, baseline, formatted("%d -", e.id), kOrange);
    text(works, 1, 70, baseline, e.title, kOrange);
    text(works, 1, 350, baseline, e.items[0].name, kOrange);
    const std::string value = menuValue(works, index);
    text(works, 11, kValueRight - width(11, value), baseline, value, kOrange);
}

// The address being edited, the octet under the cursor set apart from the rest.
void addressPieces(Works& works) {
    const std::atomic<uint8_t>* octets = LAN_vect;
    const int cursor = LAN_idx;
    // Without a selected address, or with the cursor outside its four octets, nothing is drawn.
    if (octets == nullptr || cursor < 0 || cursor > 3) return;
    std::string before, after;
    // Splits the address at the cursor, with the dots going to the outer pieces: for a.b.c.d and
    // cursor 1, before is "a.", under is "b" and after is ".c.d".
    for (int i = 0; i < cursor; ++i)
        before += std::to_string(octets[i]) + ".";
    if (cursor == 0) before = " ";
    for (int i = cursor + 1; i < 4; ++i)
        after += "." + std::to_string(octets[i]);
    if (cursor == 3) after = " ";
    const std::string under = std::to_string(octets[cursor]);
    const int wBefore = width(7, before), wUnder = width(7, under);
    // The three pieces are placed as one right-aligned text: widths 60, 30 and 40 start it at 660,
    // the octet at 720 and the rest at 750.
    const int x = kValueRight - (wBefore + wUnder + width(7, after));
    text(works, 7, x, 335, before, kOrange);
    text(works, 7, x + wBefore, 335, under, kNearWhite);
    text(works, 7, x + wBefore + wUnder, 335, after, kOrange);
}

void currentRow(Works& works, int index, bool editing) {
    const MenuEntry& e = menuPar[index];
    text(works, 7, 20, 335, formatted("%d -", e.id), kWhite);
    text(works, 7, 70, 335, e.title, kWhite);
    text(works, 7, 350, 335, e.items[0].name, kWhite);
    // Loaded in the address case as well, and before addressPieces, which draws the address left
    // selected.
    const std::string value = menuValue(works, index);
    if (!editing) {
        text(works, 0, kValueRight - width(0, value), 335, value, kWhite);
    } else if (e.items[0].cursorEdit != 0) {
        addressPieces(works);
    } else {
        text(works, 7, kValueRight - width(7, value), 335, value, kNearWhite);
    }
}

void menuRows(Works& works, bool editing) {
    const int count = works.menuCount;
    int idx = works.menuIdx;
    // The count bounds the indexes into menuPar below, so one that is empty or too large draws no
    // rows.
    if (count <= 0 || count > kMenuEntries) return;
    // Corrects the local copy for drawing; works.menuIdx is left as it is.
    if (idx < 0 || idx >= count) idx = 0;
    fill(works, 1, 798, 285, 364, Rgb{40, 40, 40});
    // A lighter band over the darker field marks the middle row, the current entry.
    fill(works, 1, 798, 311, 339, Rgb{80, 80, 80});
    // The neighbours wrap like the cursor in KeysMenu: with 8 entries and idx 0, entry 7 stands
    // above and entry 1 below. With a single entry the three rows show the same one.
    menuRow(works, idx == 0 ? count - 1 : idx - 1, 305);
    menuRow(works, idx + 1 >= count ? 0 : idx + 1, 360);
    // Last, so that the address the current row selects is the one left for drawing.
    currentRow(works, idx, editing);
}

// A step outside 0..4 gives an empty text instead of reading past the names.
const char* attText(int step) {
    return step >= 0 && step < 5 ? AttVectStr[step] : "";
}

std::string interfaceName(Works& works) {
    char name[16] = {};
    GetLblInterface(works.ModeWorkIdx, name, sizeof name);
    return name;
}

void memoryTable(Works& works) {
    text(works, 0, 100, 50,
         formatted(" Memory Table Bank %i - Interface: %s", works.NumBanco.load(),
                   interfaceName(works).c_str()),
         kOrange);
    text(works, 8, 50, 100, "N     Band     Pwr    Att(dB)  AmpEnable    Ant       Atu",
         kNearWhite);
    // Drawing works on a copy, so the count and the rows stay consistent while the table may
    // change.
    const BandTable table = CopyTabAntenna(works);
    // Read once, so that the whole table is drawn for one cursor position.
    const int editRow = works.editRow, editCol = works.editCol;
    for (int i = 0; i < table.count && i < kBandRows; ++i) {
        const AntennaRow& r = table.rows[i];
        // Rows are 22 apart: the first baseline is 130 and the sixth 240.
        const int y = 130 + 22 * i;
        const Rgb c = i == editRow ? kOrange : kNearWhite;
        text(works, 8, 50, y, formatted("%i", i + 1), c);
        text(works, 8, 90, y, r.band, c);
        // In the column order of editCol in KeysTable. The last cell is inverted, because the
        // column names the tuner while the field is its bypass: atuBypass 1 shows Off. The antenna
        // is printed in hexadecimal.
        const std::string cells[5] = {formatted("%2.1f", static_cast<double>(r.pwr)),
                                      attText(r.att), r.ampEnable == 1 ? "On" : "Off",
                                      formatted("%x", r.ant), r.atuBypass == 1 ? "Off" : "On"};
        constexpr int kCellX[5] = {170, 250, 350, 470, 540};
        for (int col = 0; col < 5; ++col) {
            // The cell under the cursor is red in another font; the rest of its row stays orange.
            // With editCol -1 no cell is marked, but the row still is.
            if (i == editRow && col == editCol)
                text(works, 7, kCellX[col], y, cells[col], kEditRed);
            else
                text(works, 8, kCellX[col], y, cells[col], c);
        }
    }
}

// Any mode other than 1 and 2 is shown as bypass.
const char* networkText(int mode) {
    return mode == 1 ? "CL" : mode == 2 ? "LC" : "BP";
}

void hintLine(Works& works) {
    // The debug readings take the place of the hints, which share the same line.
    if (works.EnableDebug != 0) {
        text(works, 8, 5, 350,
             formatted("PW %04d FWD %04d REFL %04d SWR %03.02f (%X)", works.rawPwrIn.load(),
                       works.rawFwd.load(), works.rawRefl.load(),
                       static_cast<double>(works.swr.load()), works.boardData[3].load()),
             kYellow);
        text(works, 8, 500, 350,
             formatted("freq %lu L%i,C%i,%s", static_cast<unsigned long>(works.ampFreq.load()),
                       works.tuneL.load(), works.tuneC.load(),
                       networkText(DecodeModoFromTuneval(works, works.tuneVal))),
             kYellow);
        return;
    }
    // One read serves both tests; the second-function hint wins when both flags are set.
    const uint8_t hints = works.hintFlags;
    if ((hints & kHintFlagSecondFunction) != 0)
        text(works, 8, 5, 350, "Entering second function...", kNearWhite);
    else if ((hints & kHintFlagBypassNotSaved) != 0)
        text(works, 8, 5, 350, "ATU ByPass not saved!", kNearWhite);
}

std::string bandText(Works& works) {
    const int32_t freq = works.freq;
    // Tested before the table, so from 26 to 28 MHz, both ends included, NOPA is shown even if a
    // row covers the frequency.
    if (freq >= 26000000 && freq <= 28000000) return "NOPA";
    const BandTable table = CopyTabAntenna(works);
    const char* band = nullptr;
    // The search does not stop at a match, so the last matching row wins: where two ranges share
    // an edge frequency, the later row's band is shown.
    for (int i = 0; i < table.count && i < kBandRows; ++i)
        if (table.rows[i].freqLow <= freq && freq <= table.rows[i].freqHigh)
            band = table.rows[i].band;
    return band != nullptr ? formatted("Band:%s", band) : "Band:---";
}

float celsiusOrFahrenheit(Works& works, float celsius) {
    return works.TempMode == 1 ? ConversionCelsius_to_Fahrenheit(celsius) : celsius;
}

void statusBoxes(Works& works) {
    constexpr Rgb outline{200, 200, 200};
    constexpr struct {
        int x1, x2;
    } kBoxes[7] = {{1, 110},   {115, 260}, {265, 400}, {405, 520},
                   {525, 600}, {605, 710}, {715, 799}};
    for (const auto& b : kBoxes)
        DrawRect(works, b.x1, 278, b.x2, 303, outline.r, outline.g, outline.b);
    text(works, 8, 10, 298, interfaceName(works), kCyan);
    text(works, 8, 125, 298,
         (works.ampStat0 & kAmpStat0CoaxRxTx) != 0 ? "Coax:RX+TX" : "  Coax:RTX", kCyan);
    text(works, 8, 275, 298, bandText(works), kCyan);
    // In standby the name at index 4 is shown. Otherwise the step comes from Attenuator, which
    // attenuatorKey leaves alone when it enters standby.
    text(works, 8, 415, 298,
         works.byPassAmpl == 1 ? formatted("Att %s", AttVectStr[4])
                               : formatted("Att %sdB", attText(works.Attenuator)),
         kCyan);
    text(works, 8, 535, 298, formatted("Ant %d", works.antenna + 1), kCyan);
    text(works, 8, 615, 298, works.byPassATU == 1 ? "Atu: Bpy" : "Atu: On", kCyan);
    const bool remote = works.remoteMode != 0;
    // Red needs both remote mode and a remote fault; a fault flag in local mode leaves the text
    // cyan.
    text(works, 8, 725, 298, remote ? "Remote" : "Local",
         remote && works.remoteFault != 0 ? kAlertRed : kCyan);

    constexpr Rgb boxGrey{100, 100, 100};
    DrawRect(works, 1, 307, 400, 332, boxGrey.r, boxGrey.g, boxGrey.b);
    DrawRect(works, 405, 307, 799, 332, boxGrey.r, boxGrey.g, boxGrey.b);
    // Picked by the same TempMode test as celsiusOrFahrenheit, so that unit and number agree.
    const char* unit = works.TempMode == 1 ? "°F" : "°C";
    text(works, 8, 10, 327,
         formatted("PA Temp1: %04.01f%s      Temp2: %04.01f%s",
                   static_cast<double>(celsiusOrFahrenheit(works, works.temp1)), unit,
                   static_cast<double>(celsiusOrFahrenheit(works, works.temp2)), unit),
         kGreen);
    const float volts = CalvTensVadcAmp(works, works.boardData[3]);
    // A raw reading of 4096 stands for 14.05 A, so 2048 gives 7.025 A and is shown as 07.0A.
    const double amps = works.rawCurrent / 4096.0 * 14.05;
    // For models other than '1' a voltage above 20 is replaced by dashes; the current is shown in
    // both cases.
    const std::string supply = works.powerModel != '1' && volts > 20
                                   ? formatted("PA Voltage: -----       Current: %04.01fA", amps)
                                   : formatted("PA Voltage: %04.01fV       Current: %04.01fA",
                                               static_cast<double>(volts), amps);
    text(works, 8, 415, 327, supply, kGreen);
}

}  // namespace

void DrawParameters(Works& works) {
    if (works.failCode > 0) return;
    const int state = works.screenState;
    // Menu and editing come before the firmware notice and the view flags, so an open menu stays
    // visible whatever those say.
    if (state == kScreenMenu || state == kScreenEdit) {
        menuRows(works, state == kScreenEdit);
        return;
    }
    if ((works.updateFlags & kUpdateFlagFwUpdating) != 0) {
        text(works, 8, 100, 400, "FW UPDATE: please update fw with FlashMagic and then Reset HW",
             kNearWhite);
        return;
    }
    const uint8_t views = works.viewFlags;
    if ((views & kViewFlagMemoryTable) != 0) {
        memoryTable(works);
        return;
    }
    // The status page is drawn by ViewStatusInfo, which LoadButtons calls later, so the hint line
    // and boxes are left out.
    if (views == kViewFlagStatus) return;
    hintLine(works);
    statusBoxes(works);
}
