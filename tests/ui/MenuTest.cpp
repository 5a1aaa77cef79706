/*
 * Checks the settings menu as data: its entries, the labels and long-press keys of the screens,
 * and the text shown for each setting. The set-up fills the station's globals, the plot grid and
 * then the menu, and a helper asks LoadParameterMenu for the text of one entry. Part of the state,
 * such as menuPar, the network addresses and two timers, lives outside the station and is shared
 * by the whole process, so tests that change timers put values back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Works.h"
#include "support/TestStation.h"
#include "ui/Menu.h"
#include "ui/Network.h"
#include "ui/Plot.h"

namespace {

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitGlobalVar(works());
        InitGrid(works());  // as the refresh thread does when it starts
        InitMenuVesk(works());
    }
    Works& works() { return station.works(); }
    std::string value(int index, int item = 0) {
        // The start text shows when LoadParameterMenu writes nothing, which an empty buffer could
        // not tell from an empty value.
        char out[32] = "untouched";
        LoadParameterMenu(works(), out, sizeof out, index, item);
        return out;
    }
    TestStation station;
};

TEST_F(MenuTest, EntriesCarryTheirNumbersTitlesAndItems) {
    EXPECT_EQ(works().menuCount, 31);
    struct Row {
        int index, id;
        const char *title, *name;
    };
    // The id is not always the index plus one: 12 has id 13, but 17 has 50 and the last entry, 30,
    // has 99.
    const Row rows[] = {
        {0, 1, "MAX BANK", " "},
        {5, 6, "AUTO TUNE", "Target SWR (0=Off)"},
        {9, 10, "NETWORK LAN", "IP"},
        {12, 13, "NETWORK LAN", "DNS"},
        {17, 50, "VIEW SCREEN", "DateTime"},
        {21, 54, "1-TEMPERATURE ALARM", " SET POINT"},
        {24, 57, "SCREEN SAVER TIMEOUT", " "},
        {26, 59, "BUTTON TIME", "Long Press Time"},
        {30, 99, "REMOTE SERVICE", " "},
    };
    for (const Row& r : rows) {
        const MenuEntry& e = menuPar[r.index];
        EXPECT_EQ(e.id, r.id) << r.index;
        EXPECT_STREQ(e.title, r.title) << r.index;
        EXPECT_STREQ(e.items[0].name, r.name) << r.index;
        EXPECT_EQ(e.itemCount, 1);
        EXPECT_EQ(e.items[0].readOnly, 0);
    }
    // Only the four network addresses, entries 9 to 12, are edited with a cursor.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(menuPar[i].items[0].cursorEdit, (i >= 9 && i <= 12) ? 1 : 0) << i;
}

TEST_F(MenuTest, InitLeavesTheMenuPositionAlone) {
    // A position other than 0 is needed here, since a reset to the first entry would otherwise go
    // unnoticed.
    works().menuIdx = 7;
    works().menuItem = 0;
    InitMenuVesk(works());
    EXPECT_EQ(works().menuIdx, 7);
}

TEST_F(MenuTest, LabelRowsAndLongKeys) {
    EXPECT_EQ(GetKeyLabel(kScreenMain, 0), "  MEM");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 10), "   VIEW ");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 11), " 1 ");
    EXPECT_EQ(GetKeyLabel(kScreenEdit, 6), "      - ");
    EXPECT_EQ(GetKeyLabel(kScreenTune, 9), "Off");
    EXPECT_EQ(GetKeyLabel(kScreenTune, 11), "Tune");
    EXPECT_EQ(GetKeyLabel(kScreenManual, 10), "STARTTX");
    EXPECT_EQ(GetKeyLabel(kScreenReset, 11), "RESET");
    // State 12 has no labels and gives an empty text.
    EXPECT_EQ(GetKeyLabel(12, 0), "");
    EXPECT_EQ(GetLongKeys(kScreenMain), kLongKey1 | kLongKey6);
    EXPECT_EQ(GetLongKeys(kScreenManual), kLongKey1);
    for (int s : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11})
        EXPECT_EQ(GetLongKeys(s), 0) << s;
}

TEST_F(MenuTest, FormattedLabelsTakeTheStationValues) {
    // Banks are shown as stored, antennas one higher: antenna 1 gives "2" and saveAnt 2 gives "
    // 3". The attenuator value 2 is an index that stands for 3 dB.
    works().NumBanco = 4;
    works().Attenuator = 2;
    works().antenna = 1;
    works().saveBank = 7;
    works().saveAnt = 2;
    InitMenuVesk(works());
    EXPECT_EQ(GetKeyLabel(kScreenMain, 1), "BANK 4");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 3), "3dB");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 5), "2");
    EXPECT_EQ(GetKeyLabel(kScreenSave, 3), "   7");
    EXPECT_EQ(GetKeyLabel(kScreenSave, 5), "     3");
}

TEST_F(MenuTest, ValuesByTheirFormats) {
    Works& w = works();
    w.MAXbank = 12;
    w.FreqSensIn = 1;
    w.FreqPeriodTime = 250;
    w.tuneFlags = kTuneFlagEnabled;
    w.AttenuatorTune = 3;
    w.SWRescAutoTune = 1.5f;
    w.AutoTuneMaxCicli = 4;
    w.TUNEenabled = 0x80;
    w.remoteMode = 1;
    w.RefLevel = -120;
    w.OffsetPlot = 1.25;
    w.ViewTimeStr = 1;
    w.TempMode = 1;
    TimerPeakSec = 2500;
    w.MaxTemperature = 45.5f;
    w.PowerUnits = 1;
    w.SaveScreenIdx = 2;
    w.factoryArm = 1;
    TIME_LONG_PRESS = 1.2;
    w.updateFlags = kUpdateFlagUiArm;
    // Several values are choices counted from 0, so FreqSensIn 1 shows "FQ2". Of entries 27 to 30,
    // kUpdateFlagUiArm turns on 29 alone. The network entries 9 to 12 have a test of their own
    // below.
    const std::pair<int, const char*> rows[] = {
        {0, "12"},           {1, "FQ2"},      {2, "250"},    {3, "On"},     {4, "5dB"},
        {5, "1.50"},         {6, "5sec"},     {7, "No"},     {8, "Remote"}, {13, "-120"},
        {14, "0"},           {15, "10"},      {16, "1.25"},  {17, "ON"},    {18, "Fahrenheit"},
        {19, "OFF"},         {20, "2500"},    {21, "45.50"}, {23, "dBm"},   {24, "20min"},
        {25, "Set Default"}, {26, "1.2 sec"}, {27, "OFF"},   {28, "OFF"},   {29, "ON"},
        {30, "OFF"},
    };
    for (const auto& [index, text] : rows)
        EXPECT_EQ(value(index), text) << index;
    // Every bit but 0x80 is set, so "Yes" here and "No" for 0x80 above show that this one bit
    // marks the tuner as absent.
    w.TUNEenabled = 0x7F;
    EXPECT_EQ(value(7), "Yes");
    w.FreqSensIn = 0;
    EXPECT_EQ(value(1), "FQ1");
    // These two are not members of the station, so the changed values would otherwise last into
    // later tests of the same process.
    TimerPeakSec = 3000;
    TIME_LONG_PRESS = 0.5;
    w.RefLevel = -110;
}

TEST_F(MenuTest, WordChoicesWriteNothingForAnotherItem) {
    // These entries pick a word for item 0 only, so item 1 leaves the buffer alone. Entry 0 prints
    // a number and ignores the item.
    for (int index : {8, 18, 19, 23, 24, 25, 27, 28, 29, 30})
        EXPECT_EQ(value(index, 1), "untouched") << index;
    EXPECT_EQ(value(0, 1), std::to_string(works().MAXbank.load()));
    // The valid indexes are 0 to 30; the values just outside at either end must write nothing.
    EXPECT_EQ(value(31), "untouched");
    EXPECT_EQ(value(-1), "untouched");
}

TEST_F(MenuTest, NetworkEntriesSelectTheirAddressAndCursor) {
    const uint8_t ip[4] = {192, 168, 1, 254}, mask[4] = {255, 255, 255, 0};
    for (int i = 0; i < 4; ++i) {
        IP_v[i] = ip[i];
        NetMask_v[i] = mask[i];
    }
    // The two cursors differ, so LAN_idx shows that each entry brings its own position along and
    // does not keep that of the entry read before.
    CntIP = 3;
    CntNetMask = 1;
    EXPECT_EQ(value(9), "192.168.1.254");
    // Reading an entry also selects it: LAN_vect points at the address array itself, not at a
    // copy.
    EXPECT_EQ(LAN_vect, IP_v);
    EXPECT_EQ(LAN_idx, 3);
    EXPECT_EQ(IP.get(), "192.168.1.254");
    EXPECT_EQ(value(10), "255.255.255.0");
    EXPECT_EQ(LAN_vect, NetMask_v);
    EXPECT_EQ(LAN_idx, 1);
    EXPECT_EQ(value(11), "0.0.0.0");
    EXPECT_EQ(LAN_vect, Gateway_v);
    EXPECT_EQ(value(12), "0.0.0.0");
    EXPECT_EQ(LAN_vect, DNS_v);
    // The cursor is process state, so it is not left at 1 for the tests that follow.
    CntNetMask = 3;
}

}  // namespace
