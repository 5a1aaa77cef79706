// The settings editor: ranges, steps, clamps, the repeat answer and the saves of each entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KeysFixture.h"
#include "tuner/TunerState.h"
#include "ui/Edit.h"

namespace {

using EditValues = KeysFixture;

// One operation on one entry from a start value: the value after it and the repeat answer.
struct StepCase {
    // Handed to SCOPED_TRACE, so a failed expectation names its row.
    const char* what;
    // Used twice: as the menu entry that ModifyParameter acts on, and as the key by which fieldOf
    // finds the matching setter and getter.
    int index;
    int operation;
    double from;
    double to;
    // The expected return value of ModifyParameter: 1 where a held key may go on stepping, 0 where
    // one press gives one change.
    int repeats;
};

// How each numeric entry's value is set and read in the test.
struct Field {
    int index;
    // Values pass as double so that one table can serve integer, float and atomic settings; each
    // setter casts to the type of its own setting.
    std::function<void(Works&, double)> set;
    std::function<double(Works&)> get;
};

// Only entries with a numeric value are listed; toggles and actions have their own tests below.
// Entries 20 and 26 ignore the Works argument because their values are globals outside it.
const Field kFields[] = {
    {0, [](Works& w, double v) { w.MAXbank = static_cast<int32_t>(v); },
     [](Works& w) -> double { return w.MAXbank; }},
    {2, [](Works& w, double v) { w.FreqPeriodTime = static_cast<int32_t>(v); },
     [](Works& w) -> double { return w.FreqPeriodTime; }},
    {4, [](Works& w, double v) { w.AttenuatorTune = static_cast<uint8_t>(v); },
     [](Works& w) -> double { return w.AttenuatorTune; }},
    {5, [](Works& w, double v) { w.SWRescAutoTune = static_cast<float>(v); },
     [](Works& w) -> double { return w.SWRescAutoTune; }},
    {6, [](Works& w, double v) { w.AutoTuneMaxCicli = static_cast<uint8_t>(v); },
     [](Works& w) -> double { return w.AutoTuneMaxCicli; }},
    {13, [](Works& w, double v) { w.RefLevel = static_cast<int32_t>(v); },
     [](Works& w) -> double { return w.RefLevel; }},
    {14, [](Works& w, double v) { w.RefPos = static_cast<int32_t>(v); },
     [](Works& w) -> double { return w.RefPos; }},
    {15, [](Works& w, double v) { w.PointDiv = static_cast<int32_t>(v); },
     [](Works& w) -> double { return w.PointDiv; }},
    {16, [](Works& w, double v) { w.OffsetPlot = v; },
     [](Works& w) { return w.OffsetPlot.load(); }},
    {20, [](Works&, double v) { TimerPeakSec = static_cast<int32_t>(v); },
     [](Works&) -> double { return TimerPeakSec; }},
    {21, [](Works& w, double v) { w.MaxTemperature = static_cast<float>(v); },
     [](Works& w) -> double { return w.MaxTemperature; }},
    {22, [](Works& w, double v) { w.MaxTemperature2 = static_cast<float>(v); },
     [](Works& w) -> double { return w.MaxTemperature2; }},
    {24, [](Works& w, double v) { w.SaveScreenIdx = static_cast<uint8_t>(v); },
     [](Works& w) -> double { return w.SaveScreenIdx; }},
    {26, [](Works&, double v) { TIME_LONG_PRESS = v; },
     [](Works&) { return TIME_LONG_PRESS.load(); }},
};

// The reference points into kFields, which lasts for the whole program, so callers may keep it.
const Field& fieldOf(int index) {
    for (const Field& f : kFields)
        if (f.index == index) return f;
    // A row whose index has no accessor stops the test here instead of passing with nothing
    // checked.
    throw std::logic_error("no field");
}

// Each row writes its own start value, does one operation and reads the value back, so rows do not
// depend on their order. The rows sit mostly at the edges: entry 0 wraps from 2 to 20, entry 14
// stays at 10, and entry 5 jumps between 0.0 and 1.0 in a single step. Left on 12.0 and right on
// 75.0 start outside the range and must come back to its top.
TEST_F(EditValues, EachEntryStepsWithinItsRange) {
    const StepCase cases[] = {
        {"max bank wraps down", 0, kEditMinus, 2, 20, 0},
        {"max bank wraps up", 0, kEditPlus, 20, 2, 0},
        {"period at 9999", 2, kEditPlus, 9999, 10009, 1},
        {"period at 10", 2, kEditMinus, 10, 10, 1},
        {"force attenuator", 4, kEditPlus, 3, 0, 0},
        {"force attenuator minus", 4, kEditMinus, 1, 2, 0},
        {"target SWR from off", 5, kEditPlus, 0.0, 1.0, 1},
        {"target SWR to off", 5, kEditMinus, 1.0, 0.0, 1},
        {"target SWR to the top", 5, kEditPlus, 9.99, 10.0, 1},
        {"target SWR at the top", 5, kEditPlus, 10.0, 10.0, 1},
        {"target SWR left clamps", 5, kEditLeft, 12.0, 10.0, 1},
        {"timeout at 0", 6, kEditMinus, 0, 0, 0},
        {"timeout at 4", 6, kEditPlus, 4, 0, 0},
        {"ref level", 13, kEditMinus, -110, -120, 0},
        {"ref pos at 10", 14, kEditPlus, 10, 10, 0},
        {"ref pos at 0", 14, kEditMinus, 0, 0, 0},
        {"point div 2 up", 15, kEditPlus, 2, 5, 0},
        {"point div 5 down", 15, kEditMinus, 5, 2, 0},
        {"point div at 20", 15, kEditPlus, 20, 20, 0},
        {"point div at 1", 15, kEditMinus, 1, 1, 0},
        {"offset", 16, kEditPlus, 1.0, 1.1, 1},
        {"release time at 0", 20, kEditMinus, 0, 0, 1},
        {"release time near the top", 20, kEditPlus, 4995, 5000, 1},
        {"alarm at its floor", 21, kEditMinus, 20.0, 20.0, 1},
        {"alarm at its ceiling", 22, kEditPlus, 59.95, 60.0, 1},
        {"alarm right clamps", 21, kEditRight, 75.0, 60.0, 1},
        {"saver at 0", 24, kEditMinus, 0, 0, 0},
        {"saver at 4", 24, kEditPlus, 4, 0, 0},
        {"long press at 0.3", 26, kEditMinus, 0.3, 0.3, 0},
        {"long press at 4.95", 26, kEditPlus, 4.95, 5.0, 0},
        {"long press at 5.0", 26, kEditPlus, 5.0, 5.0, 0},
    };
    // Entries 21 and 22 expect 60.0 as their top, so this must be set before the loop: 59.95 plus
    // one step has to stop at 60.0.
    works().MaxTempAllowed = 60;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Field& field = fieldOf(c.index);
        // ModifyParameter takes the entry from menuIdx, not from an argument, so this must come
        // before the call.
        works().menuIdx = c.index;
        field.set(works(), c.from);
        EXPECT_EQ(ModifyParameter(works(), c.operation), c.repeats);
        // The tolerance absorbs the rounding of float settings and decimal steps. It is far below
        // the smallest change in the table, 0.01, so a missed step still fails.
        EXPECT_NEAR(field.get(works()), c.to, 1e-5);
    }
}

// Which keys of an entry store the settings: ENTER on most, left and right on some, never the
// plot scale, which starts from its defaults at every start.
TEST_F(EditValues, TheEntriesSaveOnTheirOwnKeys) {
    struct Case {
        int index;
        int operation;
        bool saves;
    };
    // The plus and minus rows expect no write: those keys change the value in memory, and another
    // key has to store it.
    const Case cases[] = {
        {0, kEditEnter, true},   {0, kEditRight, true},   {0, kEditPlus, false},
        {2, kEditEnter, true},   {2, kEditLeft, false},   {5, kEditLeft, false},
        {13, kEditEnter, false}, {15, kEditEnter, false}, {16, kEditLeft, true},
        {20, kEditRight, true},  {26, kEditLeft, true},   {26, kEditMinus, false},
        {21, kEditLeft, false},  {18, kEditEnter, true},  {18, kEditPlus, false},
    };
    for (const Case& c : cases) {
        // Emptied for each row, since setupWrites() would otherwise still count the saves of
        // earlier rows.
        station.shell().clear();
        works().menuIdx = c.index;
        ModifyParameter(works(), c.operation);
        // The exact count also catches a key that saves twice.
        EXPECT_EQ(setupWrites(), c.saves ? 1 : 0)
            << "entry " << c.index << " operation " << c.operation;
    }
}

TEST_F(EditValues, AnEditedLongPressTimeReachesTheSetupFileInTenths) {
    works().menuIdx = 26;
    TIME_LONG_PRESS = 0.5;
    ModifyParameter(works(), kEditMinus);
    ModifyParameter(works(), kEditMinus);
    ModifyParameter(works(), kEditMinus);
    ModifyParameter(works(), kEditEnter);
    // The 3 stands for 0.3 s, the floor that the step table gives for entry 26. The line break in
    // the searched text keeps a longer number such as 30 from matching.
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("BTN_longpress_Time: 3\n"),
              std::string::npos);
}

TEST_F(EditValues, TheFrequencySensorIsSentToTheAmplifierOnEnter) {
    works().FreqSensIn = 0;
    for (int index : {1, 2}) {
        works().menuIdx = index;
        // The result is dropped on purpose: the call drains the queue, so the checks below see
        // only what this entry sends.
        queued();
        ModifyParameter(works(), kEditPlus);
        EXPECT_TRUE(queued().empty());
        ModifyParameter(works(), kEditEnter);
        EXPECT_EQ(queued(), std::vector<int32_t>{kCmdFreqSensor}) << index;
    }
    // Only the plus on entry 1 flips this, from 0 to 1; ENTER and the keys on entry 2 must leave
    // it alone.
    EXPECT_EQ(works().FreqSensIn, 1);
}

TEST_F(EditValues, TogglesFlipOnEveryKeyButEnter) {
    struct Case {
        int index;
        std::atomic<uint8_t>* value;
    };
    // Entries 18 and 25 also depend on menuItem, as the last test shows; here it stays as the
    // fixture set it.
    const Case cases[] = {{1, &works().FreqSensIn},  {17, &works().ViewTimeStr},
                          {18, &works().TempMode},   {19, &works().EnablePwrPeak},
                          {23, &works().PowerUnits}, {25, &works().factoryArm}};
    for (const Case& c : cases) {
        works().menuIdx = c.index;
        *c.value = 0;
        // Starting from 0 the four keys must give 1, 0, 1, 0.
        for (int operation : {kEditMinus, kEditPlus, kEditLeft, kEditRight}) {
            const uint8_t before = *c.value;
            // The answer must be 0, or a held key would keep flipping the value.
            EXPECT_EQ(ModifyParameter(works(), operation), 0);
            EXPECT_EQ(*c.value, before == 0 ? 1 : 0) << c.index << " op " << operation;
        }
    }
}

TEST_F(EditValues, AutomaticTuningOnOrOffClearsTheSearchBits) {
    works().menuIdx = 3;
    // The enabled bit starts clear, so the key switches tuning on. Comparing the whole value
    // afterwards shows that the two old bits are gone too.
    works().tuneFlags = kTuneFlagAuto | kTuneFlagToRx;
    ModifyParameter(works(), kEditPlus);
    EXPECT_EQ(works().tuneFlags, kTuneFlagEnabled);
    // The way back: with a search bit set beside the enabled one, switching off must leave no bit
    // at all.
    works().tuneFlags = kTuneFlagEnabled | kTuneFlagSettle;
    ModifyParameter(works(), kEditRight);
    EXPECT_EQ(works().tuneFlags, 0);
}

TEST_F(EditValues, TheTunerInstalledBitIsToggledAndSaid) {
    works().menuIdx = 7;
    // Only the top bit may change: 0x05 becomes 0x85 and then 0x05 again, so the low bits must
    // survive both toggles.
    works().TUNEenabled = 0x05;
    ModifyParameter(works(), kEditMinus);
    EXPECT_EQ(works().TUNEenabled, 0x85);
    EXPECT_TRUE(station.log().hasProgress("----------> SAVE ATU: 0x85\n"));
    ModifyParameter(works(), kEditLeft);
    EXPECT_EQ(works().TUNEenabled, 0x05);
}

TEST_F(EditValues, AnEntryOutsideTheMenuOrAnUnknownOperationDoesNothing) {
    works().menuIdx = 31;
    EXPECT_EQ(ModifyParameter(works(), kEditPlus), 0);
    works().menuIdx = 16;
    // Plus would move this entry from 1.0 to 1.1, so an unchanged 1.0 shows that operation 5 did
    // nothing.
    works().OffsetPlot = 1.0;
    EXPECT_EQ(ModifyParameter(works(), 5), 0);
    EXPECT_EQ(works().OffsetPlot, 1.0);
    EXPECT_EQ(setupWrites(), 0);
}

// Entries whose action needs item 0 do nothing for another item; some still toggle with left
// and right.
TEST_F(EditValues, ActionsOfItem0IgnoreAnyOtherItem) {
    struct Case {
        int index;
        int operation;
        bool acts;
    };
    const Case cases[] = {
        {27, kEditRight, false}, {27, kEditEnter, false}, {18, kEditPlus, false},
        {18, kEditLeft, true},   {25, kEditMinus, false}, {25, kEditRight, true},
        {8, kEditLeft, false},   {17, kEditPlus, true},
    };
    // Stays at 1 for every row, so the rows that still act are those that do not need item 0.
    works().menuItem = 1;
    for (const Case& c : cases) {
        works().menuIdx = c.index;
        // All five watched values go back to their idle state for each row. Otherwise the TempMode
        // set by left on entry 18 would make the next row, minus on entry 25, look as if it had
        // acted.
        works().boardCmd = 0xFF;
        works().TempMode = 0;
        works().factoryArm = 0;
        works().ViewTimeStr = 0;
        // Starts at 1 because a change to 0 is what counts as acting here, the reverse of the
        // three flags above.
        works().remoteMode = 1;
        ModifyParameter(works(), c.operation);
        const bool acted = works().boardCmd == 0x85 || works().TempMode == 1 ||
                           works().factoryArm == 1 || works().ViewTimeStr == 1 ||
                           works().remoteMode == 0;
        EXPECT_EQ(acted, c.acts) << "entry " << c.index << " operation " << c.operation;
    }
}

}  // namespace
