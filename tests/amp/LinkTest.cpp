// The link thread against the simulated controller over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "amp/Crc.h"
#include "amp/LinearCommands.h"
#include "amp/Temperature.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/StartupCommands.h"
#include "sim/amp/AmpProtocol.h"
#include "tests/amp/LinkBench.h"

namespace {

// The link keeps polling until it is stopped, so the controller usually holds more commands than a
// test compares. A shorter list comes back whole, and the comparison then fails instead of reading
// past the end.
std::vector<std::string> firstN(const std::vector<std::string>& all, size_t n) {
    return {all.begin(), all.begin() + static_cast<long>(std::min(n, all.size()))};
}

// Lower-case digits, as the unit sends them; replies are checked against upper-case ones. The
// buffer holds two digits and the terminating zero.
std::string crcText(const std::string& text) {
    char crc[3];
    std::snprintf(crc, sizeof crc, "%02x", Sys_Crc8Calculation(text.data(), text.size()));
    return crc;
}

// Counts whole-line matches, so the text passed in must include the line's newline.
int countProgress(CapturedLog& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.progressTexts())
        n += line == text;
    return n;
}

TEST(Link, StartupListGoesOutInOrderEachAfterAStatusPollWithItsCrc) {
    LinkBench bench;
    Works& w = bench.works();
    // The 20 m row of the simulator's example config.txt and the row that closes its range.
    bench.writeFile("/opt/set/config.txt",
                    "14000000 14350000 60 3385 10 1716 5 940 -0.005 8 12 15 70 22 95 20 88 0 0 0 0 "
                    "0 0 8\n18068000 18168000 60 3380 10 1712 5 936 -0.005 8 12 15 70 15 70 0 0 0 "
                    "0 0 0 0 0 8\n");
    // The rows must be in the record before the link starts, because the TS text is built from the
    // record when it is sent: the LinearCommandsTest table, with no config file read, gets
    // TS4095409515003700; instead of the values expected below.
    ReadConfigFile(w);
    InitMicroCmd(w);
    ASSERT_TRUE(bench.start());
    // Each queued command waits for a status poll of its own. Once the list is used up, FM; takes
    // the place of the queued command, which is why the sequence ends in two ST;, FM; pairs.
    const std::vector<std::string> expected = {"ST;", "VSM;",
                                               "ST;", "ER0000;",
                                               "ST;", "ER0001;",
                                               "ST;", "ER0002;",
                                               "ST;", "MP0;",
                                               "ST;", "TS1189365621013498;",
                                               "ST;", "AN0;",
                                               "ST;", "SA1;",
                                               "ST;", "FS00001;",
                                               "ST;", "MT100000000;",
                                               "ST;", "PS0001100000000000;",
                                               "ST;", "GM00020100;",
                                               "ST;", "GS;",
                                               "ST;", "CPFFFF;",
                                               "ST;", "MR0;",
                                               "ST;", "FM;",
                                               "ST;", "FM;"};
    ASSERT_TRUE(bench.amp().waitForCommands(expected.size(), 10000));
    // Stopping joins the link thread, so the record and the controller's lists no longer change
    // while they are checked.
    bench.stop();
    EXPECT_EQ(firstN(bench.amp().commands(), expected.size()), expected);
    EXPECT_EQ(bench.amp().badFrames(), 0);
    for (const std::string& frame : bench.amp().frames()) {
        // A frame is two CRC digits followed by the command text, and the CRC covers the text
        // alone, including its semicolon.
        const std::string text = frame.substr(2);
        EXPECT_EQ(frame.substr(0, 2), crcText(text)) << frame;
    }
    // What the replies carried.
    EXPECT_EQ(std::string(w.ampVersion, 7), "1.07.12");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.ee0)), kSimIdentification[0]);
    EXPECT_EQ(w.faultMute & 1, 0);  // the "CP" reply lets faults be raised
    EXPECT_EQ(w.mrAck, 1);
    EXPECT_TRUE(bench.log().hasProgress(">> PS0001100000000000;\n"));
    EXPECT_EQ(w.retryTotal, 0);
}

TEST(Link, QueuedCommandsFollowTheNextStatusReplyOrGoBackToBackInABurst) {
    struct Case {
        const char* name;
        bool burst;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"OneAfterEachStatus", false, {"ST;", "AB0;", "ST;", "AB1;", "ST;", "AB0;", "ST;", "FM;"}},
        {"Burst", true, {"ST;", "AB0;", "AB1;", "AB0;", "ST;", "FM;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBench bench;
        Works& w = bench.works();
        // 19 is sent as AB0; and 20 as AB1;, so the alternation shows that the queue keeps its
        // order and that the repeated 19 is not merged with the first.
        for (int command : {19, 20, 19})
            IncPNTIn_CMDLinear(command, w);
        // Both flags are set before the thread starts, so the first status reply already finds the
        // burst requested. The link clears them itself when the queue has been sent.
        w.cmdBurst = c.burst ? 1 : 0;
        w.errRecovery = c.burst ? 1 : 0;
        ASSERT_TRUE(bench.start());
        // Waits for one command more than is compared: when it arrives, the link has finished with
        // the last expected one, and the flags checked below have settled.
        ASSERT_TRUE(bench.amp().waitForCommands(c.expected.size() + 1, 10000));
        bench.stop();
        EXPECT_EQ(firstN(bench.amp().commands(), c.expected.size()), c.expected);
        EXPECT_EQ(w.cmdBurst, 0);
        if (c.burst) {
            EXPECT_TRUE(bench.log().hasProgress(">>> ERRORI: Send All CMD for Error\n"));
            EXPECT_TRUE(bench.log().hasProgress(">>> ERRORI: End Gest Errori!!\n"));
            EXPECT_EQ(w.errRecovery, 0);
        }
        EXPECT_EQ(w.byPassReq, 0);  // the last one sent was "AB0;"
    }
}

TEST(Link, RefusedCommandIsSentFourTimesThenFault4NamesItsLetters) {
    LinkBench bench;
    Works& w = bench.works();
    // This test does not queue the start-up list, whose CP reply would otherwise let faults be
    // raised, so the mute is lifted by hand.
    w.faultMute = 0;
    IncPNTIn_CMDLinear(kCmdOperate, w);
    // Four refusals use up exactly the four sends of one command. With three, the fourth AB0;
    // would be accepted and no fault would follow.
    bench.amp().refuse("AB", 4);
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(waitFor([&] { return w.cmdFailCount >= 1; }));
    // The expected list has seven entries; the eighth shows that the link went on polling after it
    // gave the command up.
    ASSERT_TRUE(bench.amp().waitForCommands(8, 10000));
    bench.stop();
    const std::vector<std::string> expected = {"ST;", "AB0;", "AB0;", "AB0;", "AB0;", "ST;", "FM;"};
    EXPECT_EQ(firstN(bench.amp().commands(), expected.size()), expected);
    EXPECT_EQ(ExistError(w, kFaultComm), 1);
    EXPECT_STREQ(CopyFaultList(w).defs[0].line2, "Err AB");
    EXPECT_EQ(w.serTimeoutHold, 2000);
    // The total keeps counting across commands, while retryCount is back at 0 so that the next
    // command starts with its full number of sends.
    EXPECT_EQ(w.retryTotal, 4);
    EXPECT_EQ(w.cmdFailCount, 1);
    EXPECT_EQ(w.retryCount, 0);
    EXPECT_TRUE(bench.log().hasProgress(
        "---------------------------------------STOP RETRAY!! AB (4, 3) Restart da ST (Timer: "
        "2000)\n"));
}

TEST(Link, SilentAmplifierRaisesFault4OncePerHoldOff) {
    LinkBench bench(LinkBench::Time::kVirtual);
    Works& w = bench.works();
    w.faultMute = 0;
    bench.amp().goSilent(true);
    ASSERT_TRUE(bench.start());
    // Two commands given up inside one hold-off: counted twice, raised once.
    ASSERT_TRUE(waitFor([&] { return w.cmdFailCount >= 2; }));
    // The link is still running while this is counted. Further give-ups may happen meanwhile, but
    // the hold-off keeps them from adding the fault again.
    EXPECT_EQ(countProgress(bench.log(), "Add: N: 1 err:4\n"), 1);
    EXPECT_EQ(ExistError(w, kFaultComm), 1);
    // The hold-off over and the fault cleared from the panel: the next give-up raises it again.
    DeleteErrore(w, kFaultComm);
    // The hold-off is released only after the fault has been deleted. The other way round, a
    // give-up in between could raise the fault and start a new hold-off, and the deletion would
    // then remove it, leaving nothing for the checks below to find.
    w.serTimeoutHold = 0;
    // Taken after the release, so the wait below needs a give-up counted from here on and cannot
    // be met by an earlier one.
    const int failed = w.cmdFailCount;
    ASSERT_TRUE(waitFor([&] { return w.cmdFailCount > failed; }));
    bench.stop();
    EXPECT_EQ(countProgress(bench.log(), "Add: N: 1 err:4\n"), 2);
    EXPECT_EQ(ExistError(w, kFaultComm), 1);
    EXPECT_STREQ(CopyFaultList(w).defs[0].line2, "Err ST");
    // Four sends of the status poll per give-up, nothing else.
    const auto sent = bench.amp().commands();
    // Eight is a lower bound: the two give-ups awaited first already account for four sends each.
    // It also keeps the loop below from passing on an empty list.
    ASSERT_GE(sent.size(), 8u);
    for (const auto& s : sent)
        EXPECT_EQ(s, "ST;");
}

TEST(Link, AfterMicroResetCommandNothingMoreIsSent) {
    LinkBench bench;
    Works& w = bench.works();
    // The reset is queued ahead of the operate command, so an AB0; on the line would mean that the
    // link went on taking commands from the queue after the reset.
    IncPNTIn_CMDLinear(kCmdMicroReset, w);
    IncPNTIn_CMDLinear(kCmdOperate, w);
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(bench.amp().waitForCommands(2, 10000));
    // The controller sees MR1; before the link has dealt with its own follow-up, so the parked
    // state is awaited separately. Only then does the pause below measure a parked link.
    ASSERT_TRUE(waitFor([] { return linearProcessStatus == kLinkParked; }));
    // Long enough for several passes of the parked link.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bench.stop();
    EXPECT_EQ(bench.amp().frames().size(), 2u);
    EXPECT_EQ(bench.amp().commands(), (std::vector<std::string>{"ST;", "MR1;"}));
    EXPECT_EQ(w.updateFlags & kUpdateFlagFwUpdating, kUpdateFlagFwUpdating);
    EXPECT_EQ(w.screenState, 0);
}

// Factory settings, a heat sink at 100 °C: once the start-up list has let faults be raised,
// the alarm is listed and the protection goes to the amplifier.
TEST(Link, HotHeatSinkRaisesItsAlarmAndSwitchesTheProtectionOn) {
    LinkBench bench;
    Works& w = bench.works();
    w.entries.SearchCambioSoglie_TS = nullptr;
    InitMicroCmd(w);
    bench.amp().forceSensor(1, 268);  // 0.7 kΩ: 99.9 °C
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(waitFor([&] { return ExistError(w, kFaultTemp2High) == 1; }));
    // "AB0;" is the alarm's last command: the amplifier leaves its power-on standby.
    ASSERT_TRUE(waitFor([&] { return !bench.amp().model().standby; }));
    bench.stop();
    const std::vector<std::string> sent = bench.amp().commands();
    // Splits the traffic at the start-up list's protection clear; the alarm's sequence counts only
    // when it comes after that.
    const auto cleared = std::find(sent.begin(), sent.end(), "CPFFFF;");
    ASSERT_NE(cleared, sent.end());
    // After the start-up list's protection clear: protection on, attenuator up, "AB0;" (a
    // first protection-on may come before, from the reply that was read while faults were
    // still muted).
    std::vector<std::string> after;
    for (auto it = cleared + 1; it != sent.end(); ++it) {
        // Polls can fall between the alarm's commands, and MR0; is the start-up list's own last
        // command. Without them, the alarm's three commands stand next to each other.
        if (*it != "ST;" && *it != "FM;" && *it != "MR0;") after.push_back(*it);
    }
    const std::vector<std::string> alarm = {"MP1;", "AT11;", "AB0;"};
    // The three must be adjacent and in order, but may start anywhere in the list, so an extra
    // MP1; in front does no harm.
    EXPECT_NE(std::search(after.begin(), after.end(), alarm.begin(), alarm.end()), after.end())
        << ::testing::PrintToString(sent);
    EXPECT_TRUE(bench.log().hasProgress("!!!!  TEMP ALLARM: 99.90 (22)\n"));
    EXPECT_NEAR(w.temp2, 99.9f, 0.05f);
}

// The amplifier's micro restarts: the fault key sends the start-up list again, the fault goes
// once the amplifier reports its normal state, and the fan is commanded again.
TEST(Link, FaultKeyAfterAMicroResetInitialisesTheAmplifierAgain) {
    LinkBench bench;
    Works& w = bench.works();
    w.entries.SearchCambioSoglie_TS = nullptr;
    // The first row's speed also applies below its temperature, so the fan is asked for 30 % at
    // any reading under 60 °C. That makes FN1030; the expected fan command both at start and after
    // the reset.
    bench.writeFile("/opt/set/ventola.txt", "20 30\n60 100\n");
    ReadVentolaFile(w);
    InitMicroCmd(w);
    ASSERT_TRUE(bench.start());
    // Both conditions are needed before the reset: mrAck comes from MR0;, the end of the start-up
    // list, and the fan speed shows that its command has arrived too. Otherwise leftovers of the
    // first initialisation would turn up in the recovery list.
    ASSERT_TRUE(waitFor([&] { return w.mrAck == 1 && bench.amp().model().fanPct == 30; }));

    bench.amp().microReset();
    ASSERT_TRUE(waitFor([&] { return ExistError(w, kFaultMicroReset) == 1; }));
    // Marks where the recovery traffic begins, so it is read before the fault key is pressed.
    // Polls that slip in between are filtered out later.
    const size_t before = bench.amp().commandsSeen();
    // The standby state the station holds is restored, whichever it is.
    const std::string standby = w.byPassAmpl == 1 ? "AB1;" : "AB0;";
    EXPECT_EQ(GPIO_Errori(w), 1);
    ASSERT_TRUE(waitFor([&] {
        const AmpModel amp = bench.amp().model();
        // The fan speed and bit 0x80 are read from the simulated amplifier, not from the station's
        // record, so this waits for the recovery to have reached the far end. The model is copied
        // once so that both values belong to the same moment.
        return (amp.prot() & 0x80) == 0 && amp.fanPct == 30 && w.errRecovery == 0;
    }));
    // A few more status replies: the fault stays away.
    const size_t settled = bench.amp().commandsSeen();
    // An idle link alternates ST; and FM;, so six more commands contain three status polls that
    // could bring the fault back.
    ASSERT_TRUE(bench.amp().waitForCommands(settled + 6, 10000));
    bench.stop();
    EXPECT_EQ(ExistError(w, kFaultMicroReset), 0);

    const std::vector<std::string> all = bench.amp().commands();
    ASSERT_GE(all.size(), before);
    std::vector<std::string> recovery;
    for (size_t i = before; i < all.size(); ++i) {
        if (all[i] != "ST;" && all[i] != "FM;") recovery.push_back(all[i]);
    }
    // A protection clear comes first, then the start-up commands from VSM; to MR0; without a TS
    // command, and finally the protection, standby, attenuator and fan commands. The second
    // CPFFFF; belongs to the start-up list and is not a repeat by mistake.
    const std::vector<std::string> expected = {"CPFFFF;",
                                               "VSM;",
                                               "ER0000;",
                                               "ER0001;",
                                               "ER0002;",
                                               "MP0;",
                                               "AN0;",
                                               "SA1;",
                                               "FS00001;",
                                               "MT100000000;",
                                               "PS0001100000000000;",
                                               "GM00020100;",
                                               "GS;",
                                               "CPFFFF;",
                                               "MR0;",
                                               "MP0;",
                                               standby,
                                               "AT00;",
                                               "FN1030;"};
    EXPECT_EQ(recovery, expected);
    int inits = 0;
    for (const std::string& line : bench.log().progressTexts())
        inits += line == "Init CRT ... \n";
    EXPECT_EQ(inits, 2);  // at start and by the fault key
}

TEST(Link, ReplyWithABadCrcIsDroppedAndTheLinkCarriesOn) {
    LinkBench bench;
    Works& w = bench.works();
    // Set before the start, so it hits the reply to the very first ST;. The link drops that reply
    // and polls again, which gives two ST; in a row before the first FM;.
    bench.amp().corruptNextCrc();
    ASSERT_TRUE(bench.start());
    ASSERT_TRUE(bench.amp().waitForCommands(4, 10000));
    bench.stop();
    EXPECT_EQ(firstN(bench.amp().commands(), 4),
              (std::vector<std::string>{"ST;", "ST;", "FM;", "ST;"}));
    EXPECT_EQ(w.retryTotal, 0);  // a broken reply is not a retry
    // "**** CHK ERROR!! <computed> <received CRC><text>": the computed CRC is the true one.
    const std::string prefix = "**** CHK ERROR!! ";
    int reports = 0;
    for (const auto& line : bench.log().progressTexts()) {
        if (!line.starts_with(prefix)) continue;
        ++reports;
        const std::string computed = line.substr(prefix.size(), 2);
        // After the prefix come two computed digits, a space, two received digits, the text and a
        // newline. The text thus starts 5 characters after the prefix, and its length is the rest
        // less those 5 and the newline, 6 in all.
        const std::string text = line.substr(prefix.size() + 5, line.size() - prefix.size() - 6);
        ASSERT_TRUE(text.starts_with("ST")) << line;
        char good[3];
        std::snprintf(good, sizeof good, "%02X", Sys_Crc8Calculation(text.data(), text.size()));
        EXPECT_EQ(computed, good);
        // The received digits must differ from the true CRC, which shows that the CRC was damaged
        // and the text was not.
        EXPECT_NE(line.substr(prefix.size() + 3, 2), good);
    }
    EXPECT_EQ(reports, 1);
}

TEST(Link, ReadingsFollowTheSimulatedAmplifier) {
    LinkBench bench;
    Works& w = bench.works();
    bench.amp().setLoadSwr(2.0f);
    bench.amp().transmit(2.0f);
    // The simulated amplifier powers up in standby, so the operate command has to reach it before
    // the drive gives any output.
    IncPNTIn_CMDLinear(kCmdOperate, w);
    ASSERT_TRUE(bench.start());
    // The limits lie a little below the final 24 W and SWR 2, so the waits end only on readings
    // taken while transmitting, and the tolerances below do the exact check.
    ASSERT_TRUE(waitFor([&] { return w.fwd > 20.0f; }));
    ASSERT_TRUE(waitFor([&] { return w.swr > 1.9f; }));
    bench.stop();
    // 60 W model: 2 W of drive give 24 W; a load of SWR 2 reflects a ninth of it.
    EXPECT_NEAR(w.fwd, 24.0f, 0.1f);
    // The reflection factor at SWR 2 is (2 - 1) / (2 + 1) = 1/3, and power goes with its square:
    // 24 / 9 is about 2.67 W.
    EXPECT_NEAR(w.refl, 24.0f / 9, 0.1f);
    EXPECT_NEAR(w.swr, 2.0f, 0.05f);
    EXPECT_NEAR(w.pwrIn, 2.0f, 0.01f);
    EXPECT_EQ(w.byPassAmpl, 0);
    // The mask looks at two bits only: 0x01 must be set and 0x08 clear, whatever the other bits
    // say.
    EXPECT_EQ(w.ampStat1 & 0x09, 0x01);  // transmitting, not in standby
}

TEST(Link, PortThatCannotBeOpenedOrSetUpEndsTheThreadWithItsFailure) {
    struct Case {
        const char* device;
        const char* message;
    };
    const Case cases[] = {
        {"/dev/ttyNONE", "Unable to open device /dev/ttyNONE"},
        {"/dev/notatty", "Unable to set comm port /dev/notatty"},  // a plain file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        LinkBench bench;
        Works& w = bench.works();
        // An ordinary file can be opened but refuses terminal settings, so the second case gets
        // past the open and fails at the port set-up.
        std::FILE* plain = std::fopen((bench.root() + "/dev/notatty").c_str(), "w");
        ASSERT_NE(plain, nullptr);
        std::fclose(plain);
        // Replaces the port name that the bench's constructor stored; it has to be in place before
        // Linear reads it.
        w.setup->setText(setup_pos::LinPort, 13, c.device);
        // Runs on the test's own thread rather than through start(), so the results can be checked
        // right after it without waiting.
        Linear(w);  // returns at once: no port, no loop
        EXPECT_EQ(w.failCode, 1);
        EXPECT_EQ(w.failMsg.get(), std::string("Linear: ") + c.message);
        EXPECT_TRUE(bench.log().hasSystem(kLogError, c.message));
        EXPECT_TRUE(bench.log().hasProgress(std::string(c.message) + "\n"));
        // The port is announced in both cases, so this line in the log does not mean that the port
        // works.
        EXPECT_TRUE(bench.log().hasSystem(kLogInfo, std::string("Init Linear Port ") + c.device));
    }
}

}  // namespace
