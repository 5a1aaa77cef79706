/*
 * Holds the settings menu and the key labels of the panel's screens, and turns each setting into
 * its display text. InitMenuVesk fills both tables from the constants here and then replaces the
 * labels that depend on station values. After that, labels are reached through SetKeyLabel,
 * GetKeyLabel and GetLongKeys, which share veskMut because more than one thread uses them.
 * LoadParameterMenu picks the value by menu index, and for network entries it also selects the
 * address to draw.
 */
#include "ui/Menu.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "bands/Bands.h"
#include "core/Works.h"
#include "tuner/AutoTune.h"
#include "ui/Network.h"

MenuEntry menuPar[kMenuEntries];
// Row n here and SaveScreen[n] are the same choice: index 2 is "20min" and 20. A change to one
// table needs the same change in the other.
const char SaveScreenVal[5][8] = {"5min", "10min", "20min", "30min", "60min"};
const int32_t SaveScreen[5] = {5, 10, 20, 30, 60};

namespace {

// Guarded by veskMut.
KeyLabels Veskmenu[kKeyLabelStates];
std::mutex veskMut;

// A row's position, not its id, is the index used by LoadParameterMenu and isWordChoice. The
// DateTime row has id 50 but index 17, so inserting or moving a row means renumbering the cases in
// both, and the network range in InitMenuVesk and lanAddress.
struct EntryText {
    int32_t id;
    const char* title;
    const char* name;
};
constexpr EntryText kEntries[kMenuEntries] = {
    {1, "MAX BANK", " "},
    {2, "FREQ", "Input Sens"},
    {3, "FREQ", "Period (ms)"},
    {4, "AUTO TUNE", "Enable ZIB Tune"},
    {5, "AUTO TUNE", "Force Attenuator"},
    {6, "AUTO TUNE", "Target SWR (0=Off)"},
    {7, "AUTO TUNE", "AutoTune Timeout"},
    {8, "AUTO TUNE", "ATU Installed"},
    {9, "ZIB YOP USE MODE", " "},
    {10, "NETWORK LAN", "IP"},
    {11, "NETWORK LAN", "SUBNET"},
    {12, "NETWORK LAN", "GATEWAY"},
    {13, "NETWORK LAN", "DNS"},
    {14, "PLOT", "Ref Lev"},
    {15, "PLOT", "Ref Pos"},
    {16, "PLOT", "Point Div"},
    {17, "PLOT", "Offset"},
    {50, "VIEW SCREEN", "DateTime"},
    {51, "TEMPERATURE UNITS", " "},
    {52, "PEAK POWER METER", " "},
    {53, "PEAK POWER METER", "Release Time (ms)"},
    {54, "1-TEMPERATURE ALARM", " SET POINT"},
    {55, "2-TEMPERATURE ALARM", " SET POINT"},
    {56, "SET POWER UNITS", " "},
    {57, "SCREEN SAVER TIMEOUT", " "},
    {58, "FACTORY DEFAULT", " "},
    {59, "BUTTON TIME", "Long Press Time"},
    {96, "OFF HW", " "},
    {97, "FW UPDATE", " "},
    {98, "UI UPDATE", " "},
    {99, "REMOTE SERVICE", " "},
};

// Labels lie in pairs, upper then lower line, for keys 1 to 6. Texts such as "BANK %i" are copied
// literally and never used as formats; InitMenuVesk overwrites them, so a new placeholder needs
// its own SetKeyLabel call there. In longKeys, key n has bit n - 1.
struct StateLabels {
    const char* label[kKeyLabels];
    uint8_t longKeys;
};
// Leading blanks centre a label in its box.
constexpr StateLabels kStates[12] = {
    {{"  MEM", "BANK %i", " IN-ATT", "%sdB", "   ANT", "%d", "  TUNE", " ", "   SET", " ",
      "   VIEW ", " 1 "},
     kLongKey1 | kLongKey6},
    {{" BACK ", " ", "  ", " ", "    UP", " ", "  DOWN", " ", " ", " ", "  ENTER", " "}, 0},
    {{" ", " ", " < ", " ", "   > ", " ", "      - ", " ", "     + ", " ", "  ENTER", " "}, 0},
    {{" BACK ", " ", " ", " ", " ", " ", "  TUNE", " ", "   ATU", "Off", "MANUAL", "Tune"}, 0},
    {{" BACK ", " ", " down L", " ", "   up L", " ", " down C", " ", "   up C", " ", "STARTTX",
      " "},
     kLongKey1},
    {{"  ", " ", "  ", " ", "    ", " ", "     ", " ", " Retry", " ", "Cancel", " "}, 0},
    {{" BACK", " ", " INTERF", " ", "    UP", " ", "  DOWN", " ", "   UTIL", " ", " ENTER", " "},
     0},
    {{"BACK", " ", "  <", " ", "    >", " ", "  + ", " ", " - ", " ", "SAVE", " "}, 0},
    {{"  ESC", " ", "  BANK", "   %i", "   ANT", "     %i", " ", " ", " ", " ", "   SAVE", " "}, 0},
    {{"BACK", " ", "  COPY", " ", "   RESET", " ", "  ", " ", " ", " ", " ", " "}, 0},
    {{"BACK", " ", " ORIGIN", " ", "  DEST", " ", "  ", " ", " ", " ", " START", "COPY"}, 0},
    {{"BACK", " ", " BANK", " ", "  ", " ", "  ", " ", " ", " ", " START", "RESET"}, 0},
};

template <size_t N>
void copyText(char (&to)[N], const char* from) {
    // Cuts the text to N - 1 characters and ends it with NUL in every case, so a 12-byte label
    // keeps 11 characters. The source must not be null.
    size_t n = 0;
    for (; n + 1 < N && from[n] != '\0'; ++n)
        to[n] = from[n];
    to[n] = '\0';
}

bool validLabel(int state, int label) {
    return state >= 0 && state < kKeyLabelStates && label >= 0 && label < kKeyLabels;
}

const char* onOff(bool on, const char* yes, const char* no) {
    return on ? yes : no;
}

// A text of a five-entry table, or an empty one for an index outside it.
const char* tableText(const char (&table)[5][8], int index) {
    return index >= 0 && index < 5 ? table[index] : "";
}

// The address of a network entry: its text, octets and cursor.
struct LanAddress {
    // References, so work on the returned value reaches the address objects themselves.
    AddrText& text;
    AddrOctets& octets;
    std::atomic<int32_t>* cursor;
};
LanAddress lanAddress(int index) {
    switch (index) {
        case 9:
            return {IP, IP_v, &CntIP};
        case 10:
            return {NetMask, NetMask_v, &CntNetMask};
        case 11:
            return {Gateway, Gateway_v, &CntGateway};
        // Takes every index other than 9, 10 and 11, so the function is meant for the network
        // entries 9..12 only.
        default:
            return {DNS, DNS_v, &CntDNS};
    }
}

bool isWordChoice(int index) {
    switch (index) {
        case 8:
        case 18:
        case 19:
        case 23:
        case 24:
        case 25:
        case 27:
        case 28:
        case 29:
        case 30:
            return true;
        default:
            return false;
    }
}

}  // namespace

void SetKeyLabel(int state, int label, const char* text) {
    if (!validLabel(state, label)) return;
    // Held during the copy, so a reader never sees a half-written label. A state or label out of
    // range was already dropped without a sign to the caller.
    std::lock_guard lock(veskMut);
    copyText(Veskmenu[state].label[label], text);
}

std::string GetKeyLabel(int state, int label) {
    if (!validLabel(state, label)) return {};
    std::lock_guard lock(veskMut);
    // The string is built before the lock is released, so the caller gets its own copy and no
    // pointer into the table.
    return Veskmenu[state].label[label];
}

uint8_t GetLongKeys(int state) {
    if (state < 0 || state >= kKeyLabelStates) return 0;
    std::lock_guard lock(veskMut);
    return Veskmenu[state].longKeys;
}

void InitMenuVesk(Works& works) {
    for (int i = 0; i < kMenuEntries; ++i) {
        MenuEntry& e = menuPar[i];
        // Clears all the items of the entry, so a second call leaves nothing from earlier use
        // behind.
        e = MenuEntry{};
        e.id = kEntries[i].id;
        copyText(e.title, kEntries[i].title);
        copyText(e.items[0].name, kEntries[i].name);
        e.items[0].readOnly = 0;
        // Entries 9..12 are the four network addresses.
        e.items[0].cursorEdit = (i >= 9 && i <= 12) ? 1 : 0;
        e.itemCount = 1;
    }
    {
        // The block ends the lock before the SetKeyLabel calls below. They take the same mutex,
        // which is not recursive, so holding it any longer would block this thread on itself.
        std::lock_guard lock(veskMut);
        for (int s = 0; s < kKeyLabelStates; ++s) {
            Veskmenu[s] = KeyLabels{};
            // kStates has 12 rows; the remaining states are only cleared.
            if (s >= 12) continue;
            for (int k = 0; k < kKeyLabels; ++k)
                copyText(Veskmenu[s].label[k], kStates[s].label[k]);
            Veskmenu[s].longKeys = kStates[s].longKeys;
        }
    }
    char text[32];  // a label keeps its first 11 characters
    std::snprintf(text, sizeof text, "BANK %i", works.NumBanco.load());
    SetKeyLabel(kScreenMain, 1, text);
    // An attenuator step outside 0..4 leaves just "dB".
    std::snprintf(text, sizeof text, "%sdB", tableText(AttVectStr, works.Attenuator));
    SetKeyLabel(kScreenMain, 3, text);
    // The antenna counts from 0 and is shown from 1, here and in the save screen's label below.
    std::snprintf(text, sizeof text, "%d", works.antenna + 1);
    SetKeyLabel(kScreenMain, 5, text);
    std::snprintf(text, sizeof text, "   %i", works.saveBank.load());
    SetKeyLabel(kScreenSave, 3, text);
    std::snprintf(text, sizeof text, "     %i", works.saveAnt + 1);
    SetKeyLabel(kScreenSave, 5, text);
    works.menuCount = kMenuEntries;
}

void LoadParameterMenu(Works& works, char* out, size_t size, int index, int item) {
    if (out == nullptr || size == 0 || index < 0 || index >= kMenuEntries) return;
    if (item != 0 && isWordChoice(index)) return;
    // Cuts a text that is too long for out. The arguments must match the format exactly, as in a
    // direct snprintf call.
    auto put = [&](const char* format, auto... values) {
        std::snprintf(out, size, format, values...);
    };
    const uint8_t updates = works.updateFlags;
    switch (index) {
        case 0:
            put("%d", works.MAXbank.load());
            break;
        case 1:
            put("%s", onOff(works.FreqSensIn == 1, "FQ2", "FQ1"));
            break;
        case 2:
            put("%d", works.FreqPeriodTime.load());
            break;
        case 3:
            put("%s", onOff((works.tuneFlags & kTuneFlagEnabled) != 0, "On", "Off"));
            break;
        case 4:
            put("%sdB", tableText(AttVectStr, works.AttenuatorTune));
            break;
        case 5:
            put("%02.02f", static_cast<double>(works.SWRescAutoTune.load()));
            break;
        case 6:
            put("%s", tableText(SWRTimeout, works.AutoTuneMaxCicli));
            break;
        case 7:
            // The sense is inverted: bit 0x80 set means "No", so a value of 0 reads "Yes".
            put("%s", onOff((works.TUNEenabled & 0x80) != 0, "No", "Yes"));
            break;
        case 8:
            put("%s", onOff(works.remoteMode == 1, "Remote", "Local"));
            break;
        case 9:
        case 10:
        case 11:
        case 12: {
            const LanAddress a = lanAddress(index);
            // Comes before the text is read two lines down, so keep this order. Loading a network
            // entry also moves LAN_vect and LAN_idx to it, which makes the entry loaded last the
            // one that is drawn.
            SplitAddrInv(a.text, a.octets);
            put("%s", a.text.get().c_str());
            LAN_vect = a.octets;
            LAN_idx = a.cursor->load();
            break;
        }
        case 13:
            put("%d", works.RefLevel.load());
            break;
        case 14:
            put("%d", works.RefPos.load());
            break;
        case 15:
            put("%d", works.PointDiv.load());
            break;
        case 16:
            put("%3.02f", works.OffsetPlot.load());
            break;
        case 17:
            put("%s", onOff(works.ViewTimeStr == 1, "ON", "OFF"));
            break;
        case 18:
            put("%s", onOff(works.TempMode == 1, "Fahrenheit", "Celsius"));
            break;
        case 19:
            put("%s", onOff(works.EnablePwrPeak == 1, "ON", "OFF"));
            break;
        case 20:
            put("%i", TimerPeakSec.load());
            break;
        case 21:
            put("%02.02f", static_cast<double>(works.MaxTemperature.load()));
            break;
        case 22:
            put("%02.02f", static_cast<double>(works.MaxTemperature2.load()));
            break;
        case 23:
            put("%s", onOff(works.PowerUnits == 1, "dBm", "Watt"));
            break;
        case 24:
            put("%s", tableText(SaveScreenVal, works.SaveScreenIdx));
            break;
        case 25:
            put("%s", onOff(works.factoryArm == 1, "Set Default", "No Default"));
            break;
        case 26:
            put("%01.01f sec", TIME_LONG_PRESS.load());
            break;
        case 27:
            // A fixed word; this entry shows no stored state.
            put("%s", "OFF");
            break;
        case 28:
            put("%s", onOff((updates & kUpdateFlagFwArm) != 0, "ON", "OFF"));
            break;
        case 29:
            put("%s", onOff((updates & kUpdateFlagUiArm) != 0, "ON", "OFF"));
            break;
        case 30:
            put("%s", onOff((updates & kUpdateFlagRemoteService) != 0, "ON", "OFF"));
            break;
    }
}
