// The simulated controller itself: its protocol, its model and its script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/SerialPort.h"
#include "sim/amp/AmpController.h"
#include "sim/amp/AmpModel.h"
#include "sim/amp/AmpProtocol.h"
#include "sim/amp/AmpScript.h"
#include "tests/amp/LinkBench.h"

namespace {

// Puts the two hex digits of the text's CRC in front of it. Lower case is what the unit sends;
// upper case is how the controller replies.
std::string framed(const std::string& text, bool upper = false) {
    char crc[3];
    std::snprintf(crc, sizeof crc, upper ? "%02X" : "%02x", SimCrc8(text));
    return crc + text;
}

TEST(AmpSimProtocol, FramesAreCheckedInLowerCaseAndBadOnesRefused) {
    EXPECT_TRUE(SimFrameCrcGood(framed("ER0000;")));
    EXPECT_TRUE(SimFrameCrcGood(framed("ST;")));
    // "ER0000;" has a CRC with a hex letter: written in upper case it is not the unit's frame.
    ASSERT_NE(framed("ER0000;"), framed("ER0000;", true));
    EXPECT_FALSE(SimFrameCrcGood(framed("ER0000;", true)));
    EXPECT_FALSE(SimFrameCrcGood("00ST;"));
    EXPECT_FALSE(SimFrameCrcGood(";"));
    // A refusal keeps the two-letter code and puts a question mark before the semicolon; a text
    // too short to have a code gets question marks in its place.
    EXPECT_EQ(SimRefusal("ST;"), "ST?;");
    EXPECT_EQ(SimRefusal(";"), "???;");

    AmpModel model;
    bool parked = false;
    // An empty answer means refused. The list mixes an unknown code, malformed or out-of-range
    // fields and, in the last entry, a missing semicolon.
    for (const char* text : {"XY;", "SA9;", "FN150;", "AT20;", "TS1;", "CPFFF;", "ST"})
        EXPECT_EQ(SimAnswer(model, text, parked), "") << text;
    EXPECT_FALSE(parked);
}

TEST(AmpSimProtocol, AnswersCarryTheFieldsTheUnitReads) {
    // One model serves the whole test, so each answer depends on the commands before it: the
    // second plain "GS;" reads back what the write stored.
    AmpModel model;
    bool parked = false;
    const std::string st = SimAnswer(model, "ST;", parked);
    // 2 for the code, 2 state characters, 6 readings of 4 digits, 2 for the protection byte, 2
    // zeros, 4 for the peak and the semicolon: 37.
    ASSERT_EQ(st.size(), 37u);           // every field up to the peak reading
    EXPECT_EQ(st.substr(0, 4), "ST08");  // standby at power-on
    EXPECT_EQ(SimAnswer(model, "GS;", parked), "GS0000000000;");
    EXPECT_EQ(SimAnswer(model, "GS0102030405;", parked), "GS0102030405;");
    EXPECT_EQ(SimAnswer(model, "GS;", parked), "GS0102030405;");
    model.model120 = true;
    // The block ends in the characters "01" as hex, 30 31; the final 31 marks the 120 W model.
    EXPECT_EQ(SimAnswer(model, "ER0002;", parked), "ER00023031;");
    // 6 characters of echoed command, 32 bytes as 64 hex digits and the semicolon make 71.
    EXPECT_EQ(SimAnswer(model, "ER0000;", parked).size(), 71u);
    EXPECT_EQ(SimAnswer(model, "AT11;", parked), "AT11;");
    // Both pads on: their values 1 and 2 add up to 3.
    EXPECT_EQ(model.attenuator, 3);
    EXPECT_EQ(SimAnswer(model, "AB0;", parked), "AB0;");
    EXPECT_FALSE(model.standby);
    EXPECT_EQ(SimAnswer(model, "FN1070;", parked), "FN1070;");
    EXPECT_EQ(model.fanPct, 70);
    EXPECT_EQ(SimAnswer(model, "MT100010000;", parked), "MT100010000;");
    // The first digit after the code is not part of the word; the remaining eight, 00010000, are
    // read as hex.
    EXPECT_EQ(model.tunerWord, 0x10000u);
    EXPECT_EQ(SimAnswer(model, "MR1;", parked), "MR1;");
    EXPECT_TRUE(parked);
}

TEST(AmpSimModel, PowerFollowsDriveModelPadsAndLoad) {
    AmpModel m;
    m.drive = 2;
    EXPECT_FLOAT_EQ(m.forwardW(), 2.0f);  // standby: straight through
    m.standby = false;
    // The gain is 12 for this model and 24 for the 120 W one, so 2 W in gives 24 W and 48 W.
    EXPECT_FLOAT_EQ(m.forwardW(), 24.0f);
    m.model120 = true;
    EXPECT_FLOAT_EQ(m.forwardW(), 48.0f);
    m.drive = 20;
    // 20 W times 24 would be 480 W; the model stops at 1.1 * 120 = 132 W.
    EXPECT_FLOAT_EQ(m.forwardW(), 132.0f);  // saturates at 110 % of the rating
    m.drive = 2;
    m.attenuator = 3;  // 5 dB
    // 5 dB is a power factor of 10^-0.5 = 0.3162, which leaves about 15.2 W.
    EXPECT_NEAR(m.forwardW(), 48.0f * 0.3162f, 0.01f);
    m.loadSwr = 3;
    // The reflected share is ((SWR - 1) / (SWR + 1)) squared: (2 / 4)^2 = 0.25.
    EXPECT_NEAR(m.reflectedW(), m.forwardW() * 0.25f, 1e-4f);
}

TEST(AmpSimModel, HighSwrTripsLatchUntilProtectionsAreCleared) {
    AmpModel m;
    m.standby = false;
    m.drive = 5;
    m.loadSwr = 5;
    // Trips are worked out in step(), so a changed load shows in the state bits only after one.
    m.step(0.01);
    EXPECT_EQ(m.stat1() & 0x06, 0x06);  // high SWR and protection active
    // Once tripped, the amplifier no longer amplifies: the 5 W of drive pass straight through.
    EXPECT_FLOAT_EQ(m.forwardW(), 5.0f);
    m.loadSwr = 1;
    m.step(0.01);
    EXPECT_EQ(m.stat1() & 0x02, 0x02);  // latched
    m.clearProtections();
    m.step(0.01);
    EXPECT_EQ(m.stat1() & 0x06, 0);
    m.raiseProtection(0x08);
    m.microReset();
    // The reset adds bit 7 (0x80) and keeps the 0x08 raised before it.
    EXPECT_EQ(m.prot(), 0x88);
    EXPECT_TRUE(m.standby);
}

TEST(AmpSimModel, TemperaturesRiseWhileTransmittingAndTheFanCoolsFaster) {
    // Runs the model for 100 steps of 0.1 from 50 °C and returns it, so that runs differing only
    // in fan or drive can be compared.
    auto after = [](int fan, bool transmit) {
        AmpModel m;
        m.standby = false;
        m.drive = transmit ? 5 : 0;
        m.fanPct = fan;
        m.sinkC = m.boardC = 50;
        for (int i = 0; i < 100; ++i)
            m.step(0.1);
        return m;
    };
    EXPECT_GT(after(0, true).sinkC, 50);
    EXPECT_GT(after(0, true).boardC, 50);
    const double slow = after(0, false).sinkC, fast = after(100, false).sinkC;
    EXPECT_LT(slow, 50);
    EXPECT_LT(fast, slow);
    // 2048 counts at 25 °C, fewer when hotter (the thermistor falls with temperature).
    AmpModel cold;
    EXPECT_EQ(cold.sensorCounts(0), 2048);
    EXPECT_LT(after(0, true).sensorCounts(1), 2048);
    // A forced count replaces the one worked out from the temperature.
    cold.forcedCounts[1] = 3500;
    EXPECT_EQ(cold.sensorCounts(1), 3500);
}

TEST(AmpSimScript, StepsAreParsedStrictly) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The form is time:name or time:name=value. A name that needs a value fails without one, and
    // "silent" fails with one. A count, where given, must be a number from 1 up, and 1001 is
    // already too large.
    const Case cases[] = {
        {"3:drive=5", true},       {"0.5:swr=2.5", true},   {"1:model=120", true},
        {"2:silent", true},        {"2:refuse=AB", true},   {"4:protect=0x02", true},
        {"4:sensor2=3500", true},  {"drive=5", false},      {"1:drive", false},
        {"1:swr=0.5", false},      {"1:model=90", false},   {"1:silent=1", false},
        {"-1:talk", false},        {"1:explode", false},    {"1:sensor1=5000", false},
        {"1:tuner=1", true},       {"1:tuner=2", false},    {"2:refuse=ST*4", true},
        {"2:refuse=*4", true},     {"2:refuse=", true},     {"2:refuse=ST*0", false},
        {"2:refuse=ST*x", false},  {"2:refuse=ST*", false}, {"2:refuse=ST*1001", false},
        {"2:corrupt=3", true},     {"2:corrupt=0", false},  {"2:corrupt=x", false},
        {"2:corrupt=1001", false},
    };
    for (const Case& c : cases) {
        AmpScriptStep step;
        EXPECT_EQ(ParseAmpScriptStep(c.text, step), c.ok) << c.text;
    }
}

// Over the line: one reply per command, upper-case CRC, a bad frame refused.
TEST(AmpSimController, OneReplyPerFrameAndBadFramesRefused) {
    AmpController amp;
    ASSERT_TRUE(amp.open());
    ASSERT_TRUE(amp.start());
    SerialPort port;
    ASSERT_TRUE(port.open(amp.devicePath()));
    ASSERT_TRUE(port.configure({}));
    // Three frames in one write: a good one, one with a wrong CRC and one with a good CRC but an
    // unknown code.
    const std::string out = framed("ER0002;") + "00ST;" + framed("XY;");
    ASSERT_EQ(port.write(out.data(), out.size()), ssize_t(out.size()));
    std::string in;
    // Replies may arrive in pieces, so reading goes on until three semicolons are in. A silent
    // line ends the loop after 200 waits of 20 ms, about 4 s.
    for (int i = 0; i < 200 && std::count(in.begin(), in.end(), ';') < 3; ++i) {
        if (!port.waitReadable(20)) continue;
        char chunk[128];
        const ssize_t n = port.read(chunk, sizeof chunk);
        if (n > 0) in.append(chunk, n);
    }
    EXPECT_EQ(in, framed("ER00023030;", true) + framed("ST?;", true) + framed("XY?;", true));
    EXPECT_FALSE(port.waitReadable(50));  // nothing more
    EXPECT_EQ(amp.badFrames(), 1);
    // The unknown command is listed although it was refused, since its CRC was good; the frame
    // with the bad CRC is only counted as bad.
    EXPECT_EQ(amp.commands(), (std::vector<std::string>{"ER0002;", "XY;"}));
    amp.stop();
}

TEST(AmpSimController, KeepsOnlyTheLatestFramesButCountsThemAll) {
    AmpController amp;
    amp.keepHistory(2);
    ASSERT_TRUE(amp.open());
    ASSERT_TRUE(amp.start());
    SerialPort port;
    ASSERT_TRUE(port.open(amp.devicePath()));
    ASSERT_TRUE(port.configure({}));
    const std::string out = framed("ST;") + framed("FM;") + "00ST;" + framed("VS;");
    ASSERT_EQ(port.write(out.data(), out.size()), ssize_t(out.size()));
    // The bad frame does not count here. "VS;" is the third good command and the last frame sent,
    // so all four have been handled by then.
    ASSERT_TRUE(amp.waitForCommands(3, 5000));
    amp.stop();
    EXPECT_EQ(amp.commandsSeen(), 3u);
    EXPECT_EQ(amp.commands(), (std::vector<std::string>{"FM;", "VS;"}));
    // The frame history is separate from the command history and keeps bad frames too, so its
    // latest two differ from the latest two commands.
    EXPECT_EQ(amp.frames(), (std::vector<std::string>{"00ST;", framed("VS;")}));
}

// A scripted refusal with a count is what it takes to bring the link to its four-failure
// limit: the status poll refused four times in a row raises the communication fault.
TEST(AmpSimScript, ARefusalRepeatedFourTimesRaisesTheLinksCommunicationFault) {
    struct Case {
        const char* step;
        int failures;
    };
    // Three refusals stay one short of the limit and leave no failure behind.
    const Case cases[] = {{"0:refuse=ST*4", 1}, {"0:refuse=ST*3", 0}, {"0:refuse=ST", 0}};
    for (const Case& c : cases) {
        LinkBench bench;
        Works& w = bench.works();
        w.faultMute = 0;
        AmpScriptStep step;
        ASSERT_TRUE(ParseAmpScriptStep(c.step, step)) << c.step;
        // Applied before the start, so that the very first status poll already meets the refusal.
        ApplyAmpScriptStep(bench.amp(), step);
        ASSERT_TRUE(bench.start());
        // Four refused sends, then the status poll answered and the frequency poll.
        ASSERT_TRUE(bench.amp().waitForCommands(7, 10000)) << c.step;
        bench.stop();
        EXPECT_EQ(w.cmdFailCount, c.failures) << c.step;
        EXPECT_EQ(ExistError(w, kFaultComm), c.failures) << c.step;
        if (c.failures == 1) {
            EXPECT_STREQ(CopyFaultList(w).defs[0].line2, "Err ST");
        }
    }
}

// Broken replies are dropped, each once, and are no retry: the link goes on with its polls.
TEST(AmpSimScript, ACountOfBrokenRepliesIsDroppedOneByOne) {
    LinkBench bench;
    AmpScriptStep step;
    ASSERT_TRUE(ParseAmpScriptStep("0:corrupt=3", step));
    ApplyAmpScriptStep(bench.amp(), step);
    ASSERT_TRUE(bench.start());
    // Eight commands leave room for the three broken replies and for further polls after them.
    ASSERT_TRUE(bench.amp().waitForCommands(8, 10000));
    bench.stop();
    int reports = 0;
    for (const auto& line : bench.log().progressTexts())
        reports += line.starts_with("**** CHK ERROR!! ");
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(bench.works().retryTotal, 0);
}

}  // namespace
