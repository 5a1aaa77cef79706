/*
 * Checks the texts of the commands sent to the amplifier and the changes that sending them makes
 * in the shared Works record. BuildLinearCommand turns a command number and the record's current
 * values into text; AfterLinearCommand then applies the follow-up and returns the link's next
 * state, so the tests call them in that order. The last test compares the unit's CRC with the
 * simulated controller's over the same built commands.
 */
#include "amp/LinearCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "amp/Crc.h"
#include "sim/amp/AmpProtocol.h"
#include "support/TestStation.h"

namespace {

// Gives "(none)" for a number that yields no command, so that one table can hold both outcomes.
std::string build(Works& w, int number) {
    LinearCommand command;
    if (!BuildLinearCommand(w, number, command)) return "(none)";
    EXPECT_EQ(command.length, static_cast<int>(std::string(command.text).size()));
    return command.text;
}

TEST(LinearCommands, TextsCarryTheValuesOfTheMomentTheyAreSent) {
    struct Case {
        int number;
        std::function<void(Works&)> values;
        const char* text;
    };
    // Stored values do not always go out as they stand: antenna 1 is sent as SA2, a period time of
    // 259 as 0025, and for number 39 the word 0x00841234 becomes 00011234, with 0x00840000 cleared
    // and bit 16 set. Number 35 depends on ModeWorkIdx: with 0 the leading 00 becomes 02, with 1
    // the leading 0F becomes 0D.
    const Case cases[] = {
        {0, nullptr, "VSM;"},
        {7, [](Works& w) { w.antenna = 1; }, "SA2;"},
        {9, [](Works& w) { w.freq = 14070000; }, "FA00014070000;"},
        {11, [](Works& w) { w.tuneVal = 0x0001ABCD; }, "MT10001ABCD;"},
        {12, [](Works& w) { w.FreqSensIn = 1, w.FreqPeriodTime = 259; }, "FS10025;"},
        {14, [](Works& w) { w.Attenuator = 2; }, "AT10;"},
        {15, [](Works& w) { w.AttenuatorTune = 1; }, "AT01;"},
        {16, nullptr, "AT11;"},
        {21, [](Works& w) { w.anValue = 1; }, "AN1;"},
        {22, nullptr, "TS4095409515003700;"},
        {23, [](Works& w) { w.fanPct = 65; }, "FN1065;"},
        {24, nullptr, "PS0001100000000000;"},
        {28, [](Works& w) { w.filterCode = 0xAB; }, "SF30000ab;"},
        {33, nullptr, "GM00020100;"},
        {35, [](Works& w) { w.ModeWorkIdx = 0, w.genSettings.set("0000000000"); }, "GS0200000000;"},
        {35, [](Works& w) { w.ModeWorkIdx = 1, w.genSettings.set("0F00000000"); }, "GS0D00000000;"},
        {39, [](Works& w) { w.tuneVal = 0x00841234; }, "MT100011234;"},
        {40, [](Works& w) { w.tuneVal = 0x00001234, w.tuneC = 5; }, "MT100800000;"},
        {35, [](Works& w) { w.genSettings.set("01234"); }, "(none)"},  // never read whole
        {5, nullptr, "(none)"},
        {29, nullptr, "(none)"},
    };
    for (const Case& c : cases) {
        TestStation station;
        Works& w = station.works();
        // Calling an empty std::function throws, so rows that rely on the station's default values
        // skip this.
        if (c.values) c.values(w);
        EXPECT_EQ(build(w, c.number), c.text) << c.number;
    }
}

// Only the build step runs for 39 and 40 here, so the changes to the word, the bypass flag, tuneC
// and tuneL come from BuildLinearCommand itself. Building one of these just to look at its text
// therefore has side effects.
TEST(LinearCommands, TunerWordCommandsChangeTheRecordAsTheyGo) {
    TestStation station;
    Works& w = station.works();
    w.tuneVal = 0x00840000;
    build(w, 39);
    EXPECT_EQ(w.byPassATU, 1);
    EXPECT_EQ(w.tuneVal, 0x00010000u);
    w.tuneC = 7;
    w.tuneL = 9;
    build(w, 40);
    EXPECT_EQ(w.byPassATU, 0);
    EXPECT_EQ(w.tuneVal, 0x00800000u);
    EXPECT_EQ(w.tuneC, 0);
    EXPECT_EQ(w.tuneL, 0);
    // "MT1" with bit 16 of the word sent: the tuner is bypassed.
    w.tuneVal = 0x00010000;
    LinearCommand command;
    ASSERT_TRUE(BuildLinearCommand(w, 11, command));
    EXPECT_EQ(AfterLinearCommand(w, 11, command), kLinkWaitReply);
    EXPECT_EQ(w.byPassATU, 1);
}

TEST(LinearCommands, AfterSendingStandbyAndMicroReset) {
    TestStation station;
    Works& w = station.works();
    LinearCommand command;
    BuildLinearCommand(w, 20, command);
    EXPECT_EQ(AfterLinearCommand(w, 20, command), kLinkWaitReply);
    EXPECT_EQ(w.byPassReq, 1);
    EXPECT_EQ(w.attSel, 4);
    EXPECT_TRUE(station.log().hasProgress(">> AB1;\n"));
    BuildLinearCommand(w, 19, command);
    AfterLinearCommand(w, 19, command);
    EXPECT_EQ(w.byPassReq, 0);
    // A nonzero value beforehand makes the clearing by command 30 visible.
    w.screenState = 5;
    BuildLinearCommand(w, 30, command);
    EXPECT_EQ(AfterLinearCommand(w, 30, command), kLinkParked);
    EXPECT_EQ(w.updateFlags & kUpdateFlagFwUpdating, kUpdateFlagFwUpdating);
    EXPECT_EQ(w.screenState, 0);
}

TEST(Crc, PublishedCheckValueAndBothEndsAgree) {
    EXPECT_EQ(Sys_Crc8Calculation("123456789", 9), 0xA1);
    EXPECT_EQ(Sys_Crc8Calculation("", 0), 0x00);
    // The simulated controller computes it on its own; the two must agree on every command.
    TestStation station;
    for (int number = 0; number <= 40; ++number) {
        LinearCommand command;
        if (!BuildLinearCommand(station.works(), number, command)) continue;
        EXPECT_EQ(Sys_Crc8Calculation(command.text, command.length), SimCrc8(command.text))
            << command.text;
    }
}

}  // namespace
