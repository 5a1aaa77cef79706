/*
 * Feeds hand-built controller replies to the decoder and checks what they change in the station's
 * record, fault list, command queue and log. A Status describes the reply, statusReply writes it
 * in the line's format and decode hands it over; the fixture supplies a station ready to raise
 * faults. Many tests send several replies to one station, so earlier replies shape later results.
 * The arithmetic helpers are tested directly, without a station.
 */
#include "amp/Decode.h"

#include <gtest/gtest.h>

#include "bands/BandState.h"

#include <cstdio>
#include <string>

#include "amp/LinearCommands.h"
#include "core/CommandQueue.h"
#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

// The defaults describe an idle amplifier: no power, no protection bits and both sensors at 2048
// counts. A test sets only the fields it is about.
struct Status {
    char stat0 = '0', stat1 = '0';
    int in = 0, fwd = 0, refl = 0, current = 0, t1 = 2048, t2 = 2048;
    const char* prot = "00";
    int peak = 0;
};

// Positions matter to the tests that cut the reply: the states are at 2 and 3, the six readings
// from 4, the protection byte at 28 and 29, and the peak from 32 to 35. The semicolon at 36 makes
// 37 characters.
std::string statusReply(const Status& s) {
    char text[64];
    std::snprintf(text, sizeof text, "ST%c%c%04d%04d%04d%04d%04d%04d%s00%04d;", s.stat0, s.stat1,
                  s.in, s.fwd, s.refl, s.current, s.t1, s.t2, s.prot, s.peak);
    return text;
}

void decode(Works& w, const std::string& reply) {
    // The length passed is two more than the text's, as many as the CRC digits that stand before a
    // frame on the line.
    DecodeCatCmd(w, reply.c_str(), static_cast<int>(reply.size()) + 2);
}

// A station whose faults may be raised (the start-up list's "CP" has been answered).
struct Decoding : ::testing::Test {
    TestStation station;
    Works& w = station.works();
    void SetUp() override {
        // The fault table must be filled before a reply can list a fault, and the mute must be 0
        // for faults to be raised.
        InitFaultTable(w);
        w.faultMute = 0;
    }
    std::string line2(int code) {
        const FaultListCopy copy = CopyFaultList(w);
        for (int i = 0; i < copy.count; ++i) {
            if (copy.codes[i] == code) return copy.defs[i].line2;
        }
        return "(not listed)";
    }
};

TEST_F(Decoding, ProtectionByteComesLowNibbleFirst) {
    Status s;
    s.prot = "10";
    decode(w, statusReply(s));
    // The first character is the low nibble: "10" reads as 0x01 and "0A" as 0xA0.
    EXPECT_EQ(w.ampProt, 0x01);
    s.prot = "0A";
    decode(w, statusReply(s));
    EXPECT_EQ(w.ampProt, 0xA0);
}

TEST_F(Decoding, PowersFromCountsWithTheFactoryCoefficients) {
    Status s;
    s.fwd = 1000;
    s.in = 100;
    decode(w, statusReply(s));
    // Power is a coefficient times the square of the counts: 5.156579e-6 * 1000^2 = 5.157 W.
    EXPECT_NEAR(w.fwd, 5.157f, 0.0005f);
    EXPECT_NEAR(w.pwrIn, 0.0550781f, 1e-6f);
    EXPECT_EQ(w.rawFwd, 1000);
    // No reflected counts: the correction (-0.007 of forward) would go negative; floored at 0.
    EXPECT_EQ(w.refl, 0.0f);
    EXPECT_FLOAT_EQ(w.swr, 1.0f);
    EXPECT_FLOAT_EQ(w.rawCurrent, 0.0f);
}

TEST_F(Decoding, PowersFromCountsWithTheConfigRowOfTheFrequency) {
    ConfigRow low, high, top;
    low.freqLow = 1800000;
    low.kFwd = 2e-6f;
    low.kPwin = 1e-4f;
    high.freqLow = 14000000;
    high.kFwd = 4e-6f;
    top.freqLow = 30000000;
    // Each row holds from its own freqLow up to the next row's. 14.07 MHz falls in the second:
    // 4e-6 * 1000^2 = 4 W. 7 MHz falls in the first: 2 W forward and 1e-4 * 100^2 = 1 W input. The
    // last row only ends the second one's interval.
    w.confTab = {low, high, top};
    w.confRows = 3;
    w.freq = 14070000;
    Status s;
    s.fwd = 1000;
    s.in = 100;
    decode(w, statusReply(s));
    EXPECT_NEAR(w.fwd, 4.0f, 1e-4f);
    EXPECT_NEAR(w.pwrIn, 0.0f, 1e-6f);  // the row's own input coefficient, 0
    w.freq = 7000000;
    decode(w, statusReply(s));
    EXPECT_NEAR(w.fwd, 2.0f, 1e-4f);
    EXPECT_NEAR(w.pwrIn, 1.0f, 1e-4f);
}

TEST_F(Decoding, ReflectedPowerIsCorrectedByItsShareOfForward) {
    Status s;
    s.fwd = 4403;  // 100 W
    s.refl = 1600;
    decode(w, statusReply(s));
    const float fwd = 5.156579e-6f * 4403 * 4403;
    // 1600 counts give 8.515 W; less 0.7 % of 99.97 W forward, about 7.82 W remain.
    EXPECT_NEAR(w.refl, 3.3262754e-6f * 1600 * 1600 - 0.007f * fwd, 1e-3f);
}

TEST(Swr, RulesAtLowAndFullPower) {
    struct Case {
        float fwd, refl, swr;
    };
    // 4 W back from 100 W is a ratio of sqrt(0.04) = 0.2, so (1 + 0.2) / (1 - 0.2) = 1.5.
    // Reflected power equal to or above forward gives 100. With very little forward power the
    // result is 0, as for 0.3 / 0.5, unless the reflected power stands out, as for 0.2 / 0.6.
    const Case cases[] = {
        {10, 10, 100},   {100, 4, 1.5f}, {0.2f, 0.6f, 100}, {0.2f, 0.4f, 0},
        {0.3f, 0.5f, 0}, {50, 0, 1},     {10, 12, 100},     {0.31f, 0.31f, 100},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SwrFromPowers(c.fwd, c.refl), c.swr, 1e-4f) << c.fwd << " / " << c.refl;
}

TEST(Decode, CharToIntAndTemperatureSmoothing) {
    // Both cases of hex letter are accepted; 'G', the first letter past the digits, and the
    // semicolon give -1.
    const std::pair<char, int> hex[] = {{'0', 0},  {'9', 9},  {'A', 10},
                                        {'f', 15}, {'G', -1}, {';', -1}};
    for (const auto& [c, v] : hex)
        EXPECT_EQ(charToInt(c), v) << c;
    // A previous value of 0 takes the new reading whole. Otherwise a tenth of the difference is
    // added: 20 + (30 - 20) / 10 = 21.
    EXPECT_FLOAT_EQ(SmoothTemperature(0.0f, 30.0f), 30.0f);
    EXPECT_FLOAT_EQ(SmoothTemperature(20.0f, 30.0f), 21.0f);
}

TEST(Decode, CoefficientFromTheConfigRowWhoseIntervalHoldsTheFrequency) {
    struct Row {
        int32_t freqLow;
        float kFwd, kRefl, kPwin, kReflFwd;
    };
    const Row rows[] = {{1800000, 1, 2, 3, 4}, {3500000, 5, 6, 7, 8}, {7000000, 9, 9, 9, 9}};
    // The last argument picks the coefficient: 0 for kFwd, 1 for kRefl, 2 for kPwin and 3 for
    // kReflFwd. A row's freqLow belongs to that row.
    EXPECT_EQ(SearchKInRows(rows, 3, 1800000, 0), 1.0f);
    EXPECT_EQ(SearchKInRows(rows, 3, 3600000, 1), 6.0f);
    EXPECT_EQ(SearchKInRows(rows, 3, 3600000, 3), 8.0f);
    EXPECT_EQ(SearchKInRows(rows, 3, 3499999, 2), 3.0f);
    EXPECT_EQ(SearchKInRows(rows, 3, 7000000, 0), 1.0f);  // the last row only closes
    // Below the first row the result is 1, the first row's own value, just as at the closing row.
    EXPECT_EQ(SearchKInRows(rows, 3, 1000000, 0), 1.0f);
}

TEST_F(Decoding, Fault15TellsTheHighestCauseAndBandWarningIsFault19) {
    struct Case {
        const char* prot;  // low nibble first
        int fault;
        const char* cause;
    };
    // With several causes the highest bit names the fault: "90" is 0x09, and bit 3 wins over bit
    // 0. "14" is 0x41, where bit 6 turns the whole byte into the band warning and fault 15 stays
    // away.
    const Case cases[] = {
        {"90", 15, "SENS PW"},  // bits 0 and 3
        {"30", 15, "REFL"},     // bits 0 and 1
        {"11", 15, "FILTER TX"}, {"40", 15, "FWD"},
        {"14", 19, nullptr},  // bit 6 beside a cause: band warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prot);
        // Both faults are removed before each case, so that one left by the previous case cannot
        // pass for this one's.
        DeleteErrore(w, kFaultAmpProtection);
        DeleteErrore(w, kFaultBandStandby);
        Status s;
        s.prot = c.prot;
        decode(w, statusReply(s));
        EXPECT_EQ(ExistError(w, c.fault), 1);
        if (c.cause != nullptr) {
            EXPECT_EQ(line2(15), c.cause);
        } else {
            EXPECT_EQ(ExistError(w, kFaultAmpProtection), 0);
        }
    }
    // The causes gone: fault 15 goes too.
    decode(w, statusReply(Status{}));
    EXPECT_EQ(ExistError(w, kFaultAmpProtection), 0);
}

TEST_F(Decoding, NoFaultBeforeTheFirstClearProtectionsReply) {
    w.faultMute = 1;
    Status s;
    s.stat1 = '2';  // high SWR trip
    decode(w, statusReply(s));
    EXPECT_EQ(ExistError(w, kFaultHighSwr), 0);
    // The reply to "CP" clears bit 0 of the mute; the very same status reply then raises the fault
    // it could not raise before.
    decode(w, "CPFFFF;");
    EXPECT_EQ(w.faultMute & 1, 0);
    decode(w, statusReply(s));
    EXPECT_EQ(ExistError(w, kFaultHighSwr), 1);
}

TEST_F(Decoding, MicroResetAndInputPowerFaults) {
    Status s;
    s.prot = "02";  // bit 5: input power
    w.anValue = 1;
    decode(w, statusReply(s));
    EXPECT_EQ(ExistError(w, kFaultPwrIn), 1);
    s.prot = "08";  // bit 7: micro reset, armed only after "MR0;" was answered
    decode(w, statusReply(s));
    EXPECT_EQ(ExistError(w, kFaultMicroReset), 0);
    // This answer arms the check: bit 7, ignored a moment ago, now counts as a reset.
    decode(w, "MR0;");
    EXPECT_EQ(w.mrAck, 1);
    decode(w, statusReply(s));
    EXPECT_EQ(ExistError(w, kFaultMicroReset), 1);
}

TEST_F(Decoding, IdentificationBlocksAndThe120WattModel) {
    // The two bytes 30 and 31 are the characters '0' and '1': region first, then power model.
    // Model '1' also widens the forward meter to 120 steps, and the next reply brings it back to
    // 60.
    decode(w, "ER00023031;");
    EXPECT_EQ(w.region, '0');
    EXPECT_EQ(w.powerModel, '1');
    EXPECT_EQ(number_ofStep_meter_FWD, 120);
    EXPECT_TRUE(station.log().hasProgress("EE2: 30 31\n"));
    decode(w, "ER00023030;");
    EXPECT_EQ(number_ofStep_meter_FWD, 60);

    std::string block0 = "ER0000";
    // Writes each character as two hex digits: 'S' becomes "53". Five characters and the 27 zero
    // bytes added below fill the block's 32 bytes, and the first zero ends the text.
    for (char c : std::string("SN 42"))
        block0 += [&] {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", c);
            return std::string(pair);
        }();
    block0 += std::string(2 * 27, '0') + ";";
    decode(w, block0);
    EXPECT_STREQ(reinterpret_cast<const char*>(w.ee0), "SN 42");
    EXPECT_TRUE(station.log().hasProgress("EE0:SN 42\n"));
    // A block of 32 characters without a terminator is shown whole, and no further.
    decode(w, "ER0001" + std::string(64, '4') + ";");
    EXPECT_TRUE(station.log().hasProgress("EE1:" + std::string(32, 'D') + "\n"));
}

TEST_F(Decoding, PeakPowerIsCappedByTheModel) {
    w.EnablePwrPeak = 1;
    Status s;
    s.peak = 6000;  // 185.6 W
    decode(w, statusReply(s));
    // 5.156579e-6 * 6000^2 is 185.6 W, held at 70 W here and at 130 W for the 120 W model. 4403
    // counts, 99.97 W, stay below that cap.
    EXPECT_FLOAT_EQ(w.pwrPeak, 70.0f);
    w.powerModel = '1';
    decode(w, statusReply(s));
    EXPECT_FLOAT_EQ(w.pwrPeak, 130.0f);
    s.peak = 4403;
    decode(w, statusReply(s));
    EXPECT_NEAR(w.pwrPeak, 99.97f, 0.01f);
}

TEST_F(Decoding, ShortOrRefusedOrUnknownRepliesGoToTheRetries) {
    struct Case {
        std::string reply;
        const char* line;
    };
    Status full;
    const std::string st = statusReply(full);
    // The first reply is cut inside the protection byte, so it cannot be used. The others are two
    // refusals, an unknown code, an identification block of 3 bytes instead of 32 and an antenna
    // number out of range.
    const Case cases[] = {
        {st.substr(0, 29) + ";", "---------------------------------------risposta corta:"},
        {"ST?;", "---------------------------------------CMD Errato:ST?;\n"},
        {"FM!;", "---------------------------------------CMD Errato:FM!;\n"},
        {"XY1;", "---------------------------------------cmd non riconosciuto:XY1;\n"},
        {"ER0000414243;", "---------------------------------------risposta corta:"},
        {"SA7;", "---------------------------------------risposta errata:SA7;\n"},
    };
    int retries = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The command last sent is set for each case, because a retry sends exactly that one
        // again; 36 below is its number.
        w.lastCmdState = kCmdReadIdent0;
        w.retryCount = 0;
        w.ampStat1 = 0x5;
        decode(w, c.reply);
        // The station is kept through the loop, so the total must grow by exactly one per reply.
        EXPECT_EQ(w.retryTotal, ++retries);
        EXPECT_EQ(linearProcessStatus, 36);  // the same command again
        EXPECT_EQ(w.ampStat1, 0x5);          // nothing read from the broken reply
        bool logged = false;
        for (const auto& line : station.log().progressTexts())
            logged |= line.starts_with(c.line);
        EXPECT_TRUE(logged);
    }
}

// A status reply that stops before its peak field still brings the protection state: the
// peak reading alone is skipped.
TEST_F(Decoding, StatusWithoutItsPeakFieldIsDecodedWithoutThePeak) {
    w.EnablePwrPeak = 1;
    Status s;
    s.peak = 3000;
    decode(w, statusReply(s));
    const float peak = w.pwrPeak;
    ASSERT_NEAR(peak, 46.4f, 0.1f);
    s.stat1 = '2';  // high SWR
    s.prot = "20";  // reflected power
    s.t1 = 3000;
    // 30 characters end just after the protection byte, 32 just before the peak and 35 after three
    // of its four digits. All three hold everything except a whole peak.
    for (const size_t length : {30u, 32u, 35u}) {  // to position 29, 31 and 34
        SCOPED_TRACE(length);
        w.retryTotal = 0;
        const float temperatureBefore = w.temp1;
        decode(w, statusReply(s).substr(0, length) + ";");
        EXPECT_EQ(w.retryTotal, 0);
        EXPECT_EQ(w.ampStat1, 0x2);
        EXPECT_EQ(w.ampProt, 0x02);
        EXPECT_EQ(ExistError(w, kFaultHighSwr), 1);
        EXPECT_EQ(ExistError(w, kFaultAmpProtection), 1);
        // Smoothing moves the temperature only part of the way to 3000 counts, so each pass still
        // changes it.
        EXPECT_NE(w.temp1, temperatureBefore);
        EXPECT_FLOAT_EQ(w.pwrPeak, peak);
    }
}

// With the factory limits (60.0 and 80.0 °C) a sensor hotter than its limit is an alarm with
// the protection switched on, however far past 80 °C it is.
TEST(HotSensor, RaisesItsAlarmAndTheProtectionWithTheFactoryLimits) {
    struct Case {
        const char* name;
        // Fewer counts mean hotter: 268 stands for about 100 °C and 0 for a shorted sensor.
        int t1, t2;        // sensor counts
        float boardLimit;  // 0: the factory limit
        int alarm;
    };
    const Case cases[] = {
        {"HeatSinkAt100", 2048, 268, 0, kFaultTemp2High},
        {"HeatSinkShorted", 2048, 0, 0, kFaultTemp2High},
        {"BoardAt100WithItsLimitAt80", 268, 2048, 80.0f, kFaultTemp1High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new station for each case keeps an alarm or a smoothed temperature from reaching the
        // next.
        TestStation station;
        Works& w = station.works();
        InitFaultTable(w);
        w.faultMute = 0;
        ASSERT_FLOAT_EQ(w.MaxTemperature2, 80.0f);
        if (c.boardLimit > 0) w.MaxTemperature = c.boardLimit;
        Status s;
        s.t1 = c.t1;
        s.t2 = c.t2;
        decode(w, statusReply(s));
        EXPECT_EQ(ExistError(w, c.alarm), 1);
        EXPECT_TRUE(station.log().hasProgress("PROTEZIONE ON -------------\n"));
        // The queue is served at once: protection mode on goes first.
        EXPECT_EQ(linearProcessStatus, kCmdProtectionOn);
    }
}

TEST_F(Decoding, StatusServesTheQueueOrTheTuningSteps) {
    const std::string st = statusReply(Status{});
    // The same reply is decoded each time; what follows depends on the record alone. With nothing
    // queued and no tuning, the frequency poll comes next.
    decode(w, st);
    EXPECT_EQ(linearProcessStatus, kLinkFrequencyPoll);
    IncPNTIn_CMDLinear(kCmdAnValue, w);
    decode(w, st);
    EXPECT_EQ(linearProcessStatus, 21);
    EXPECT_TRUE(CmdQueueEmpty(w));
    // State 2 clears the protections first and moves to state 1, whose next status reply leads to
    // the tuner word. State 3 goes back to the status poll and also ends in state 1.
    w.tuneState = 2;
    decode(w, st);
    EXPECT_EQ(linearProcessStatus, kCmdClearProtections);
    EXPECT_EQ(w.tuneState, 1);
    decode(w, st);
    EXPECT_EQ(linearProcessStatus, kCmdTunerWord);
    w.tuneState = 3;
    decode(w, st);
    EXPECT_EQ(linearProcessStatus, kLinkStatusPoll);
    EXPECT_EQ(w.tuneState, 1);
}

TEST_F(Decoding, StandbyAndPadsFollowTheAmplifierWhileTheLinkLostCommands) {
    w.byPassAmpl = 0;
    w.byPassReq = 0;
    Status s;
    // 'C' is 0xC, both pad bits, which makes attenuator 3. The '4' further down is one pad alone
    // and makes 1.
    s.stat0 = 'C';  // both pads
    s.stat1 = '8';  // standby
    decode(w, statusReply(s));
    EXPECT_EQ(w.byPassAmpl, 0);  // commanded to operate: not taken over
    // With the communication fault listed, commands may have been lost, so the amplifier's
    // reported state replaces the one commanded.
    AddErrore(w, kFaultComm);
    decode(w, statusReply(s));
    EXPECT_EQ(w.byPassAmpl, 1);
    EXPECT_EQ(w.Attenuator, 3);
    EXPECT_EQ(w.attSel, 3);
    EXPECT_TRUE(station.log().hasProgress("STATE DA ERRORE : bypass on\n"));
    EXPECT_TRUE(station.log().hasProgress("STATE DA ERRORE : attenuatore 3dB=on 2dB=on\n"));
    s.stat0 = '4';
    decode(w, statusReply(s));
    EXPECT_EQ(w.Attenuator, 1);
}

TEST_F(Decoding, OtherRepliesIntoTheRecord) {
    decode(w, "FM000014070123;");
    EXPECT_EQ(w.ampFreq, 14070123);
    decode(w, "FM000000000000;");
    EXPECT_EQ(w.ampFreq, 14070123);  // no RF, nothing measured
    decode(w, "FM099999999999;");
    EXPECT_EQ(w.ampFreq, 14070123);  // eleven digits beyond 32 bits are no frequency
    decode(w, "SA3;");
    // The reply counts antennas from 1, the record from 0.
    EXPECT_EQ(w.antenna, 2);
    w.txTestFlags = kTxTestFlagAntennaSwitch;
    decode(w, "AN1;");
    EXPECT_EQ(w.anValue, 1);
    // The answer adds the done flag and leaves the switch flag set.
    EXPECT_EQ(w.txTestFlags, kTxTestFlagAntennaSwitch | kTxTestFlagAntennaDone);
    decode(w, "AB1;");
    EXPECT_EQ(w.byPassAmpl, 1);
    decode(w, "AB0;");
    EXPECT_EQ(w.byPassAmpl, 0);
    decode(w, "VSM1.07.12;");
    EXPECT_EQ(std::string(w.ampVersion, 7), "1.07.12");
    decode(w, "GS0123456789;");
    EXPECT_EQ(w.genSettings.get(), "0123456789");
    decode(w, "GS01234;");
    // A short settings reply is stored as it came and logged as an error, but it causes no retry,
    // as the last check shows.
    EXPECT_EQ(w.genSettings.get(), "01234");
    EXPECT_TRUE(station.log().hasProgress("ERRORE!! Impostazioni Generali\n"));
    EXPECT_EQ(w.retryTotal, 0);
}

}  // namespace
