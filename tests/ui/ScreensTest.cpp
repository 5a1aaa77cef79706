/*
 * Sets the station's state by hand, draws a whole frame from it and checks small rectangles of the
 * result. Most checks compare the frame with a reference picture that holds just the expected text
 * and fills, so each rectangle is kept to the part that the reference draws. Others count pixels
 * of one exact colour, where the presence or the extent of a mark matters more than its shape.
 * frame() and reference() draw on the same picture and return copies, which is why the first
 * result stays valid while the second is drawn. State set for one case stays for the next, so the
 * loops set or clear what they depend on before each frame.
 */
#include <cstring>

#include "bands/Selection.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "ui/Network.h"
#include "ui/ScreenFixture.h"

namespace {

using ScreensTest = ScreenFixture;

// One menu row as the screen shows it above or below the current one.
void sideRow(ScreenFixture& f, int index, int baseline, const char* value) {
    // The number shown is the entry's id, not its index: index 9 shows as "10 -" in the address
    // test below.
    const MenuEntry& e = menuPar[index];
    f.put(1, 20, baseline, std::to_string(e.id) + " -", 250, 150, 0);
    f.put(1, 70, baseline, e.title, 250, 150, 0);
    f.put(1, 350, baseline, e.items[0].name, 250, 150, 0);
    // The value is right-aligned: its width in the face of slot 11 is taken off 790, so it ends
    // there whatever its length.
    f.put(11, 790 - getStringSpace(11, value), baseline, value, 250, 150, 0);
}

// The dark fill covers all three menu lines and the lighter one is laid over rows 311 to 339, the
// current line. In the other order the dark fill would hide it. Rows 285 to 310 and 340 to 364
// remain for the neighbours.
void menuBackground(ScreenFixture& f) {
    f.fillRows(1, 798, 285, 364, 40, 40, 40);
    f.fillRows(1, 798, 311, 339, 80, 80, 80);
}

TEST_F(ScreensTest, MenuRowsWrapAtBothEnds) {
    // Entry 0 shows this number as its value, the "20" expected in the second case.
    works().MAXbank = 20;
    struct Case {
        int menuIdx;
        int shownIndex;  // entry on the wrapped row
        int baseline;
        int top, bottom;  // rows of that line's band
        const char* value;
    };
    // The indexes run from 0 to 30. At 0 the line above must show entry 30, and at 30 the line
    // below must show entry 0.
    const Case cases[] = {
        {0, 30, 305, 285, 310, "OFF"},  // previous of the first is the last
        {30, 0, 360, 340, 364, "20"},   // next of the last is the first
    };
    for (const Case& c : cases) {
        works().screenState = kScreenMenu;
        works().menuIdx = c.menuIdx;
        const auto shown = frame();
        // The reference leaves out the current line and the other neighbour, so the comparison
        // covers the rows of the wrapped line alone.
        const auto expected = reference([&] {
            menuBackground(*this);
            sideRow(*this, c.shownIndex, c.baseline, c.value);
        });
        EXPECT_EQ(differences(shown, expected, 1, c.top, 797, c.bottom), 0) << c.menuIdx;
        // The other neighbour is not what is shown there.
        const auto wrong = reference([&] {
            menuBackground(*this);
            // At index 0 this is entry 1, the next one, and at index 30 it is entry 29, the
            // previous one. The difference proves that the rectangle is able to tell two entries
            // apart.
            sideRow(*this, c.menuIdx == 0 ? 1 : 29, c.baseline, c.value);
        });
        EXPECT_GT(differences(shown, wrong, 1, c.top, 797, c.bottom), 0) << c.menuIdx;
    }
}

TEST_F(ScreensTest, AddressEditedOnTheLastOctetSetsItApart) {
    const uint8_t ip[4] = {192, 168, 1, 254};
    // IP_v and CntIP are reached without works(), so the test gives both their values itself.
    for (int i = 0; i < 4; ++i)
        IP_v[i] = ip[i];
    // Octets count from 0, so 3 is the last one, the 254.
    CntIP = 3;
    works().screenState = kScreenEdit;
    works().menuIdx = 9;
    const auto shown = frame();
    // The address is drawn in three pieces because the edited octet has its own colour. With the
    // last octet edited, just a space follows it.
    const std::string before = "192.168.1.", under = "254", after = " ";
    const int wBefore = getStringSpace(7, before.c_str()),
              wUnder = getStringSpace(7, under.c_str());
    // The three widths together, the closing space included, are taken off 790 to right-align the
    // whole address. Each later piece then starts where the widths before it end.
    const int x = 790 - wBefore - wUnder - getStringSpace(7, after.c_str());
    const auto expected = reference([&] {
        menuBackground(*this);
        put(7, 20, 335, "10 -", 255, 255, 255);
        put(7, 70, 335, "NETWORK LAN", 255, 255, 255);
        put(7, 350, 335, "IP", 255, 255, 255);
        put(7, x, 335, before, 250, 150, 0);
        put(7, x + wBefore, 335, under, 250, 250, 250);
        put(7, x + wBefore + wUnder, 335, after, 250, 150, 0);
    });
    EXPECT_EQ(differences(shown, expected, 1, 311, 797, 339), 0);
    // Near white only over the last octet, orange only before it.
    EXPECT_GT(count(shown, x + wBefore, 311, x + wBefore + wUnder, 339, 250, 250, 250), 0);
    // The two counts of 0 show that the colours change exactly at the start of the octet: no near
    // white before it and no orange from it on.
    EXPECT_EQ(count(shown, x, 311, x + wBefore - 1, 339, 250, 250, 250), 0);
    EXPECT_GT(count(shown, x, 311, x + wBefore - 1, 339, 250, 150, 0), 0);
    EXPECT_EQ(count(shown, x + wBefore, 311, 797, 339, 250, 150, 0), 0);
    CntIP = 3;
}

TEST_F(ScreensTest, BandBoxByFrequency) {
    {
        // The lock covers the changes to the shared table and is released at the end of the block,
        // before a frame is drawn.
        std::lock_guard lock(works().tabAntennaMut);
        AntennaRow& r = works().tabAntenna[works().tabAntennaCount - 1];
        std::strcpy(r.band, "11m");
        r.freqLow = 26500000;
        r.freqHigh = 27500000;
        // Row 0 now covers the same range as the 20 m row further down, under another name.
        // 14070000 showing "20m" and not "XX" proves that the later row wins.
        AntennaRow& dup = works().tabAntenna[0];
        std::strcpy(dup.band, "XX");
        dup.freqLow = 14000000;
        dup.freqHigh = 14350000;
    }
    // Both ends belong to the gap: 26000000 and 28000000 give "NOPA", while 25999999, one hertz
    // lower, gives dashes. 27000000 lies inside the 11m row set above, so the gap must be tested
    // ahead of the table.
    const std::pair<int32_t, const char*> cases[] = {
        {27000000, "NOPA"},  // the gap between the amateur bands, though a row covers it
        {26000000, "NOPA"},     {28000000, "NOPA"},
        {14070000, "Band:20m"},  // the last row that holds the frequency
        {25999999, "Band:---"},
    };
    for (const auto& [freq, text] : cases) {
        works().freq = freq;
        const auto shown = frame();
        const auto expected = reference([&] { put(8, 275, 298, text, 0, 200, 255); });
        EXPECT_EQ(differences(shown, expected, 266, 279, 399, 302), 0) << freq;
    }
}

TEST_F(ScreensTest, KeyOneShowsResetOnlyForRealFaults) {
    struct Case {
        std::vector<int> faults;
        bool reset;
    };
    // High and warning faults of either temperature leave the key as it is. One fault of another
    // kind is enough to turn it to RESET, even among temperature faults, as the fourth case shows.
    const Case cases[] = {
        {{}, false},
        {{kFaultTemp2High, kFaultTemp2Warning}, false},
        {{kFaultTemp1High, kFaultTemp1Warning}, false},
        {{kFaultTemp2High, kFaultTemp2Warning, kFaultComm}, true},
        {{kFaultHighSwr}, true},
    };
    InitFaultTable(works());
    works().faultMute = 0;  // faults are taken
    for (const Case& c : cases) {
        // Faults stay from one case to the next, so every code is removed before the case adds its
        // own.
        for (int code = 0; code < kFaultCodes; ++code)
            DeleteErrore(works(), code);
        for (int code : c.faults)
            AddErrore(works(), code);
        // The key's two texts must follow the same decision as VerifyError, so both are checked
        // against one flag.
        EXPECT_EQ(VerifyError(works()), c.reset);
        const auto shown = frame();
        const auto expected = reference([&] {
            fillRows(0, 130, 421, 477, 40, 40, 40);
            put(0, 20, 445, c.reset ? "RESET" : "  MEM", 250, 150, 0);
            put(1, 30, 472, c.reset ? " Error " : "BANK1", 250, 150, 0);
        });
        // The comparison ends at column 129, one before the end given to the fill, so it does not
        // depend on how the edge column is drawn.
        EXPECT_EQ(differences(shown, expected, 0, 421, 129, 477), 0) << c.faults.size();
    }
}

TEST_F(ScreensTest, DebugLineHidesTheHints) {
    // The readings are padded to four digits, 12 becoming "0012", and the board byte 0xAB is shown
    // in hexadecimal between the brackets.
    works().rawPwrIn = 12;
    works().rawFwd = 345;
    works().rawRefl = 6;
    works().swr = 1.25f;
    works().boardData[3] = 0xAB;
    struct Case {
        uint8_t debug, hints;
        const char* text;
        uint8_t r, g, b;
    };
    // The cases give the order of precedence. With everything set the debug line wins, without
    // debug the second function hides the bypass hint, and the bypass hint shows when it is alone.
    const Case cases[] = {
        {1, kHintFlagSecondFunction | kHintFlagBypassNotSaved,
         "PW 0012 FWD 0345 REFL 0006 SWR 1.25 (AB)", 250, 250, 0},
        {0, kHintFlagSecondFunction | kHintFlagBypassNotSaved, "Entering second function...", 250,
         250, 250},
        {0, kHintFlagBypassNotSaved, "ATU ByPass not saved!", 250, 250, 250},
        {0, 0, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        works().EnableDebug = c.debug;
        works().hintFlags = c.hints;
        const auto shown = frame();
        const auto expected = reference([&] { put(8, 5, 350, c.text, c.r, c.g, c.b); });
        EXPECT_EQ(differences(shown, expected, 0, 334, 495, 366), 0) << c.text;
    }
}

TEST_F(ScreensTest, TransmitBoxOnlyOffTheStatusPage) {
    const auto quiet = frame();
    // No red before the transmit bit is set, so the red counted later comes from the box.
    EXPECT_EQ(count(quiet, 375, 175, 428, 209, 250, 0, 0), 0);
    works().ampStat1 = kAmpStat1Transmit;
    const auto tx = frame();
    // The box less the white "TX" text inside it.
    EXPECT_GT(count(tx, 375, 175, 428, 209, 250, 0, 0), 54 * 35 / 2);
    // Columns 374 and 429 lie just outside the box and must hold no red, which fixes its left and
    // right edges.
    EXPECT_EQ(count(tx, 374, 175, 374, 209, 250, 0, 0) + count(tx, 429, 175, 429, 209, 250, 0, 0),
              0);
    // The transmit bit is still set, so it is the status page alone that takes the box away.
    works().viewFlags = kViewFlagStatus;
    const auto page = frame();
    EXPECT_EQ(count(page, 375, 175, 428, 209, 250, 0, 0), 0);
}

TEST_F(ScreensTest, LongPressMarksByState) {
    const std::pair<int, std::pair<bool, bool>> cases[] = {
        {kScreenMain, {true, true}}, {kScreenManual, {true, false}}, {kScreenMenu, {false, false}}};
    for (const auto& [state, marks] : cases) {
        works().screenState = state;
        const auto shown = frame();
        // Columns 2 to 127 on two rows are 126 * 2 = 252 pixels, and all of them must have the
        // colour for the mark to count as shown. The right mark is 130 * 2 = 260 pixels.
        EXPECT_EQ(count(shown, 2, 478, 127, 479, 250, 150, 0) == 126 * 2, marks.first) << state;
        EXPECT_EQ(count(shown, 667, 478, 796, 479, 250, 150, 0) == 130 * 2, marks.second) << state;
    }
}

TEST_F(ScreensTest, SupplyBoxHidesAnImpossibleVoltageOfTheSmallModel) {
    works().rawCurrent = 1000;  // 3.43 A
    struct Case {
        uint8_t model, raw;
        const char* text;
    };
    // For model '0' a raw 200 is 200 × 3.3 × 118 / 255 / 18 = 16.97, shown as 17.0, and 240 would
    // be 20.36, so dashes replace it. Model '1' has another scale and shows the same 240 as 60.0.
    // The current is shown in each case.
    const Case cases[] = {
        {'0', 200, "PA Voltage: 17.0V       Current: 03.4A"},
        {'0', 240, "PA Voltage: -----       Current: 03.4A"},  // above 20 V
        {'1', 240, "PA Voltage: 60.0V       Current: 03.4A"},
    };
    for (const Case& c : cases) {
        works().powerModel = c.model;
        works().boardData[3] = c.raw;
        const auto shown = frame();
        const auto expected = reference([&] { put(8, 415, 327, c.text, 0, 200, 0); });
        EXPECT_EQ(differences(shown, expected, 406, 308, 798, 331), 0) << c.text;
    }
}

TEST_F(ScreensTest, StatusPageIdentityAndBoardLines) {
    works().setup->set(setup_pos::SerialLink, '1');  // no link start from the page
    // Just the characters are copied, five and two, without a closing zero.
    for (int i = 0; i < 5; ++i)
        works().ee0[i] = static_cast<uint8_t>("A1234"[i]);
    for (int i = 0; i < 2; ++i)
        works().ee1[i] = static_cast<uint8_t>("XY"[i]);
    works().viewFlags = kViewFlagStatus;
    struct Case {
        uint8_t region, model;
        bool trxFault;
        const char* sn;
        const char* io;
    };
    // A region or model that is not known leaves its place empty after the label, as the last case
    // shows, and the rest of the line stays. The link fault changes the other line alone.
    const Case cases[] = {
        {'0', '0', false, "A1234 (XY), TYPE: EU, MAXPOWER: 60W", "EXT IO connected"},
        {'1', '1', true, "A1234 (XY), TYPE: USA, MAXPOWER: 120W", "No EXT IO data"},
        {'7', 0xFF, false, "A1234 (XY), TYPE: , MAXPOWER: ", "EXT IO connected"},
    };
    works().faultMute = 0;
    InitFaultTable(works());
    for (const Case& c : cases) {
        works().region = c.region;
        works().powerModel = c.model;
        // The fault has to be removed as well as added, since the one from the second case would
        // otherwise still stand in the third.
        if (c.trxFault)
            AddErrore(works(), kFaultTrxLink);
        else
            DeleteErrore(works(), kFaultTrxLink);
        const auto shown = frame();
        const auto sn = reference([&] {
            put(8, 5, 132, "SN", 255, 255, 255);
            put(8, 180, 132, c.sn, 255, 255, 255);
        });
        // Each reference holds one line of the page, so each comparison is limited to the rows of
        // that line.
        EXPECT_EQ(differences(shown, sn, 0, 116, 799, 136), 0) << c.sn;
        const auto io = reference([&] { put(8, 180, 330, c.io, 255, 255, 255); });
        EXPECT_EQ(differences(shown, io, 0, 314, 799, 334), 0) << c.io;
    }
}

TEST_F(ScreensTest, MemoryTableMarksTheEditedCell) {
    works().screenState = kScreenTable;
    works().viewFlags = kViewFlagMemoryTable;
    works().editRow = 2;
    // This marks the cell at x 470, the sixth one drawn, so the column number is not the cell's
    // place in the row.
    works().editCol = 3;  // antenna
    const auto shown = frame();
    const auto expected = reference([&] {
        // Rows are 22 pixels apart from 130 on and count from 0, so editRow 2 stands at 174 and is
        // numbered "3". The edited cell differs in both face and colour from the orange rest of
        // its row.
        const int y = 130 + 22 * 2;
        put(8, 50, y, "3", 250, 150, 0);
        put(8, 90, y, "60m", 250, 150, 0);
        put(8, 170, y, "0.0", 250, 150, 0);
        put(8, 250, y, "0", 250, 150, 0);
        put(8, 350, y, "Off", 250, 150, 0);
        put(7, 470, y, "1", 255, 0, 0);
        put(8, 540, y, "Off", 250, 150, 0);
    });
    EXPECT_EQ(differences(shown, expected, 0, 158, 799, 178), 0);
    // The row below, at 196, must be in the plain colour throughout, which shows that the marking
    // stays within the edited row.
    const auto plain = reference([&] {
        const int y = 130 + 22 * 3;
        // The first element names std::pair so that the type of the list can be deduced. The other
        // braces are then converted to it.
        for (const auto& [x, t] : {std::pair{50, "4"},
                                   {90, "40m"},
                                   {170, "0.0"},
                                   {250, "0"},
                                   {350, "Off"},
                                   {470, "1"},
                                   {540, "Off"}})
            put(8, x, y, t, 250, 250, 250);
    });
    EXPECT_EQ(differences(shown, plain, 0, 180, 799, 200), 0);
}

}  // namespace

namespace {

using KeyBarTest = ScreenFixture;

TEST_F(KeyBarTest, EditArrowsOnlyForAddressEntries) {
    works().screenState = kScreenEdit;
    struct Case {
        int menuIdx;
        bool arrows;
    };
    // Entries 9 and 12 get the arrows. Entry 13, right after an address entry, must show two empty
    // grey keys, as entry 0 does.
    for (const Case& c : {Case{0, false}, Case{9, true}, Case{12, true}, Case{13, false}}) {
        works().menuIdx = c.menuIdx;
        const auto shown = frame();
        const auto expected = reference([&] {
            fillRows(133, 263, 421, 477, 40, 40, 40);
            fillRows(266, 396, 421, 477, 40, 40, 40);
            if (c.arrows) {
                put(0, 143, 445, " < ", 250, 150, 0);
                put(0, 276, 445, "   > ", 250, 150, 0);
            }
        });
        // As with key one, the last column of each fill is left out of the comparison.
        EXPECT_EQ(differences(shown, expected, 133, 421, 262, 477), 0) << c.menuIdx;
        EXPECT_EQ(differences(shown, expected, 266, 421, 395, 477), 0) << c.menuIdx;
    }
}

}  // namespace

namespace {

using MainBoxesTest = ScreenFixture;

TEST_F(MainBoxesTest, RemoteBoxTurnsRedOnARemoteFailure) {
    struct Case {
        uint8_t remote, fault;
        const char* text;
        uint8_t r, g, b;
    };
    // The failure flag changes the colour only in remote mode: the second case has it set and
    // still shows "Local" in the usual colour.
    const Case cases[] = {
        {0, 0, "Local", 0, 200, 255},
        {0, 1, "Local", 0, 200, 255},
        {1, 0, "Remote", 0, 200, 255},
        {1, 1, "Remote", 250, 0, 0},
    };
    for (const Case& c : cases) {
        works().remoteMode = c.remote;
        works().remoteFault = c.fault;
        const auto shown = frame();
        const auto expected = reference([&] { put(8, 725, 298, c.text, c.r, c.g, c.b); });
        EXPECT_EQ(differences(shown, expected, 716, 279, 798, 302), 0) << c.text << int(c.fault);
    }
}

}  // namespace
