/*
 * Checks that the key labels, the work picture and the spectrum layout follow the station's
 * values. Tests put values into the Works of a test station, call a label setter or a whole pass
 * such as LoadButtons or GestioneAntennaAutomatica, and read the text back by screen state and
 * label number. A setter writes only while its own screen is the one in screenState, so that field
 * has to be set before the call. The last tests cover the function pointers that lead to the
 * setters, the picture chosen for each view and the way out of the status page.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "support/TestStation.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

class LabelsTest : public ::testing::Test {
  protected:
    // The order matters: InitMenuVesk formats some labels from station values, so the globals and
    // the table of bank 0 are set up before it.
    void SetUp() override {
        InitGlobalVar(works());
        InitTabAntenna(works(), 0);
        InitMenuVesk(works());
    }
    Works& works() { return station.works(); }
    TestStation station;
};

TEST_F(LabelsTest, SettersWriteTheirStateLabels) {
    // The set function both stores the value and calls the setter under test. The label field is
    // the position within the row of labels of that state, and what names the case in a failure.
    struct Case {
        const char* what;
        ScreenState state;
        std::function<void(Works&)> set;
        int label;
        const char* text;
    };
    // Numbers are shown in two ways. Banks appear as stored, so saveBank 12 gives "   12", while
    // antennas are stored from 0 and shown from 1, so saveAnt 2 gives "     3". The attenuator
    // value is an index: 3 stands for 5 dB, but in standby "  StBy" replaces it whatever the
    // index.
    const Case cases[] = {
        {"attenuator", kScreenMain,
         [](Works& w) {
             w.byPassAmpl = 0;
             w.Attenuator = 3;
             SetAttenuatorLabel(w);
         },
         3, "  5dB"},
        {"standby", kScreenMain,
         [](Works& w) {
             w.byPassAmpl = 1;
             w.Attenuator = 3;
             SetAttenuatorLabel(w);
         },
         3, "  StBy"},
        {"bank", kScreenMain,
         [](Works& w) {
             w.NumBanco = 7;
             SetModeWorkLabel(w);
         },
         1, "BANK7"},
        {"tuner bypassed", kScreenTune,
         [](Works& w) {
             w.byPassATU = 1;
             LabelByPassATU(w);
         },
         9, "   Bpy"},
        {"tuner in line", kScreenTune,
         [](Works& w) {
             w.byPassATU = 0;
             LabelByPassATU(w);
         },
         9, "   On"},
        {"given text", kScreenTune, [](Works& w) { LabelByPassVesk(w, "Off"); }, 9, "Off"},
        {"save bank", kScreenSave,
         [](Works& w) {
             w.saveBank = 12;
             LabelSAVEATU(w);
         },
         3, "   12"},
        {"save antenna", kScreenSave,
         [](Works& w) {
             w.saveAnt = 2;
             LabelSAVEATU(w);
         },
         5, "     3"},
        {"copy from", kScreenCopy,
         [](Works& w) {
             w.copyFrom = 4;
             LblCOPY(w);
         },
         3, "    4"},
        {"copy to", kScreenCopy,
         [](Works& w) {
             w.copyTo = 9;
             LblCOPY(w);
         },
         5, "    9"},
        {"reset one", kScreenReset,
         [](Works& w) {
             w.MAXbank = 10;
             // Bank 9 is the last real one when MAXbank is 10, so it is shown as a number; the
             // next case, 10, equals MAXbank and becomes "  ALL".
             w.resetBank = 9;
             LblRESET(w);
         },
         3, "    9"},
        {"reset all", kScreenReset,
         [](Works& w) {
             w.MAXbank = 10;
             w.resetBank = 10;
             LblRESET(w);
         },
         3, "  ALL"},
        {"interface", kScreenBank,
         [](Works& w) {
             w.ModeWorkIdx = 2;
             LblMenuAntenna(w);
         },
         3, " FT-817"},
        {"manual L", kScreenManual,
         [](Works& w) {
             w.tuneL = 127;
             ImpostaLblManuale(w);
         },
         5, "     127"},
        {"manual C", kScreenManual,
         [](Works& w) {
             w.tuneC = 40;
             ImpostaLblManuale(w);
         },
         9, "     40"},
        {"manual CL", kScreenManual,
         [](Works& w) {
             // The extra low bits show that only the mode part of the tuner word picks the text.
             w.tuneVal = kTuneModeCL | 0x1234;
             ImpostaLblManuale(w);
         },
         1, "CL"},
        {"manual LC", kScreenManual,
         [](Works& w) {
             w.tuneVal = kTuneModeLC;
             ImpostaLblManuale(w);
         },
         1, "LC"},
        {"manual tuner bypassed", kScreenManual,
         [](Works& w) {
             w.tuneVal = kTuneModeBypass;
             ImpostaLblManuale(w);
         },
         1, "ByP"},
        {"manual bypass", kScreenManual,
         [](Works& w) {
             // A word without any mode bits is shown as a bypass too, just like kTuneModeBypass.
             w.tuneVal = 0;
             ImpostaLblManuale(w);
         },
         1, "ByP"},
        {"main key 6", kScreenMain, [](Works& w) { SetMainKeyLabel(w, 6, "Off"); }, 11, "Off"},
    };
    for (const Case& c : cases) {
        // Cases share labels, for example label 9 of the tune screen, so the initial texts are put
        // back before each one. The text read next is then independent of the case before.
        InitMenuVesk(works());
        const std::string before = GetKeyLabel(c.state, c.label);
        // Another state shown: the label stays.
        works().screenState = c.state == kScreenMain ? kScreenMenu : kScreenMain;
        c.set(works());
        EXPECT_EQ(GetKeyLabel(c.state, c.label), before) << c.what;
        works().screenState = c.state;
        c.set(works());
        EXPECT_EQ(GetKeyLabel(c.state, c.label), c.text) << c.what;
    }
}

TEST_F(LabelsTest, InterfaceNames) {
    // Only 0 to 2 have a name. For -1 and 3 the buffer is left as it was, which is why it is
    // filled with "kept" on each round.
    const std::pair<int, const char*> cases[] = {
        {0, "Generic"}, {1, "QVRZIB"}, {2, " FT-817"}, {-1, "kept"}, {3, "kept"}};
    for (const auto& [mode, text] : cases) {
        char label[12] = "kept";
        GetLblInterface(mode, label, sizeof label);
        EXPECT_STREQ(label, text) << mode;
    }
}

TEST_F(LabelsTest, FrameLabelsOfTheTuneAndMainStates) {
    station.works().fb = nullptr;  // labels only
    works().screenState = kScreenTune;
    // The first case has a search running as well, to show that the 0x80 bit of TUNEenabled takes
    // precedence over tuneState. With that bit clear, tuneState alone decides between on and off.
    const std::pair<std::function<void(Works&)>, const char*> tune[] = {
        {[](Works& w) {
             w.TUNEenabled = 0x80;
             w.tuneState = 1;
         },
         "NotInst"},
        {[](Works& w) {
             w.TUNEenabled = 0;
             w.tuneState = 1;
         },
         "    On"},
        {[](Works& w) {
             w.TUNEenabled = 0;
             w.tuneState = 0;
         },
         "   Off"},
    };
    for (const auto& [set, text] : tune) {
        set(works());
        LoadButtons(works());
        EXPECT_EQ(GetKeyLabel(kScreenTune, 7), text);
    }
    works().screenState = kScreenMain;
    // The antenna is counted from 0 and shown as 3, while the view number 4 is shown unchanged.
    works().antenna = 2;
    works().workView = 4;
    LoadButtons(works());
    EXPECT_EQ(GetKeyLabel(kScreenMain, 5), "     3");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 11), "    4");
}

TEST_F(LabelsTest, SelectionPassSetsItsLabelsThroughTheWiring) {
    {
        // The table is written under its mutex, and the inner scope releases it before the
        // selection pass, so the pass is not called with the lock held.
        std::lock_guard lock(works().tabAntennaMut);
        AntennaRow& row = works().tabAntenna[5];  // 20 m
        row.ant = 2;
        row.ampEnable = 1;
        row.att = 1;
    }
    works().antenna = 0;
    works().byPassAmpl = 0;
    // This frequency lies in the 20 m band, so the pass takes row 5: antenna 2 gives "Auto 2" and
    // attenuator index 1 gives "  2dB".
    works().freq = 14070000;
    works().screenState = kScreenMain;
    GestioneAntennaAutomatica(works());
    EXPECT_EQ(GetKeyLabel(kScreenMain, 5), "Auto 2");
    EXPECT_EQ(GetKeyLabel(kScreenMain, 3), "  2dB");

    // On the tune screen, the amplifier going to standby for a band shows "On" on key 5.
    {
        std::lock_guard lock(works().tabAntennaMut);
        works().tabAntenna[5].ampEnable = 0;
    }
    works().screenState = kScreenTune;
    GestioneAntennaAutomatica(works());
    EXPECT_EQ(GetKeyLabel(kScreenTune, 9), "On");
    // Coming back in line shows "Off".
    {
        std::lock_guard lock(works().tabAntennaMut);
        works().tabAntenna[5].ampEnable = 1;
    }
    // Standby is set explicitly, so that the pass has a change to make when the row enables the
    // amplifier again, whatever the previous pass left behind.
    works().byPassAmpl = 1;
    GestioneAntennaAutomatica(works());
    EXPECT_EQ(GetKeyLabel(kScreenTune, 9), "Off");
}

TEST_F(LabelsTest, WiringJoinsTheLinkAndSearchLabels) {
    // Comparing addresses proves that each pointer leads to the real setter and is not null,
    // without running the link or a search.
    EXPECT_EQ(works().ampCalls.SetAttenuatorLabel, &SetAttenuatorLabel);
    EXPECT_EQ(works().tunerCalls.SetMainKeyLabel, &SetMainKeyLabel);
}

TEST_F(LabelsTest, WorkPictureAndSpectrumLayoutByView) {
    struct Case {
        int view;
        uint8_t model;
        const char* picture;
        int divisions, span, points;
    };
    // Model '1' adds a "b" to the picture of views 1 to 3 but not to "m5a". Views 4 and 5 also set
    // the span, at 10,000 Hz a division: 160000 over 16 and 80000 over 8. View 5 halves the points
    // as well, from 854 to 427.
    const Case cases[] = {
        {1, '0', "img1", 16, 0, 854},     {3, '1', "img1b", 16, 0, 854},
        {2, '0', "img3", 16, 0, 854},     {2, '1', "img3b", 16, 0, 854},
        {4, '0', "m5a", 16, 160000, 854}, {5, '1', "m5a", 8, 80000, 427},
    };
    for (const Case& c : cases) {
        // SetWorkImg changes these three fields for some views, so each case starts from the full
        // layout; otherwise the halved values of one view could pass into the next.
        works().divX = 16;
        works().xRangeEnd = 854;
        works().plotSpanHz = 0;
        works().workView = c.view;
        works().powerModel = c.model;
        SetWorkImg(works());
        EXPECT_EQ(works().imageName.get(), c.picture) << c.view;
        EXPECT_EQ(works().divX, c.divisions) << c.view;
        EXPECT_EQ(works().xRangeEnd, c.points) << c.view;
        EXPECT_EQ(works().plotSpanHz, c.span) << c.view;
    }
}

TEST_F(LabelsTest, LeavingTheStatusPage) {
    works().ModeWorkIdx = 0;
    works().setup->set(setup_pos::SerialLink, '1');
    works().workView = 2;
    // Without the status flag the call returns 0 and must change nothing, so the link flag is
    // checked before the flag is raised and the call repeated.
    EXPECT_EQ(EscFromStatus(works()), 0);
    EXPECT_TRUE(works().setup->is(setup_pos::SerialLink, '1'));
    works().viewFlags = kViewFlagStatus;
    EXPECT_EQ(EscFromStatus(works()), 1);
    EXPECT_EQ(works().viewFlags, 0);
    EXPECT_EQ(works().imageName.get(), "img3");
    // Without the transceiver link its run flag goes off with the work picture.
    EXPECT_TRUE(works().setup->is(setup_pos::SerialLink, '0'));
}

}  // namespace
