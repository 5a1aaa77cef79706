/*
 * Checks the JSON text that StationJson makes from a StationSnapshot, with no server or running
 * peers. Each test fills a snapshot by hand, renders it and reads values back with two small text
 * helpers: section cuts out one object by name, and number reads one numeric field from it.
 * Expected values come partly from fixed numbers and partly from the amplifier and tuner models,
 * so the view has to agree with those models.
 */
#include "sim/web/StationView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "sim/amp/TunerModel.h"

namespace {

// The text of one object of the readings ("amp", "tuner", ...), up to its closing brace.
std::string section(const std::string& json, const std::string& name) {
    // The cut ends at the first closing brace, so this works only for objects with no object
    // nested inside; arrays such as the antenna list are fine. An unknown name gives an empty
    // string, in which number then finds nothing.
    const size_t at = json.find("\"" + name + "\":{");
    if (at == std::string::npos) return "";
    return json.substr(at, json.find('}', at) - at + 1);
}

// A missing key gives NaN, which fails EXPECT_EQ, EXPECT_NEAR and EXPECT_GT alike, so a dropped
// field cannot pass unnoticed. The 3 skips the two quotes and the colon: for "pf" the value starts
// 5 characters after the match.
double number(const std::string& object, const std::string& key) {
    const size_t at = object.find("\"" + key + "\":");
    if (at == std::string::npos) return std::nan("");
    return std::strtod(object.c_str() + at + key.size() + 3, nullptr);
}

// C step 1 (word bit 15), L step 1 (bit 1), capacitor first (bit 23).
constexpr uint32_t kWordC1L1CapacitorFirst = 1u << 15 | 1u << 1 | 1u << 23;

TEST(StationView, TheTunerShowsItsStepsAndTheSelectedAntennaAtTheAmplifiersFrequency) {
    StationSnapshot s;
    s.amp.tunerWord = kWordC1L1CapacitorFirst;
    s.amp.antenna = 2;  // the dipole, not the vertical on port 1
    s.amp.frequency = 3'600'000;
    const std::string tuner = section(StationJson(s, true), "tuner");
    EXPECT_EQ(number(tuner, "c"), 1);
    EXPECT_EQ(number(tuner, "l"), 1);
    EXPECT_NE(tuner.find("\"network\":\"capacitor first\""), std::string::npos) << tuner;
    EXPECT_EQ(number(tuner, "pf"), 10);
    EXPECT_NEAR(number(tuner, "uh"), 0.05, 1e-9);
    // The dipole cut for 7.1 MHz is short and capacitive at 3.6 MHz: 18 - j633 ohms.
    EXPECT_NEAR(number(tuner, "antennaR"), 18, 1);
    EXPECT_NEAR(number(tuner, "antennaX"), -633, 2);
    // The expected SWR goes through the tuner model with the rounded antenna impedance, hence the
    // wide tolerance. One step of each part hardly matters here: at 3.6 MHz 0.05 uH is about 1.1
    // ohms in reactance and 10 pF about 4400 ohms.
    const double swr = SwrOn50(
        TunerInputImpedance(DecodeTunerWord(kWordC1L1CapacitorFirst), {18.0, -633.0}, 3'600'000));
    EXPECT_NEAR(number(tuner, "swr"), swr, 0.5);
    EXPECT_GT(number(tuner, "swr"), 10);  // a mismatch the tuner has not yet tuned out
}

TEST(StationView, TheAmplifierShowsItsPowersStateAndAntennas) {
    StationSnapshot s;
    s.amp.drive = 2;
    s.amp.standby = false;
    s.amp.loadSwr = 3;
    s.amp.raiseProtection(0x20);
    s.ampSilent = true;
    const std::string json = StationJson(s, true);
    const std::string amp = section(json, "amp");
    EXPECT_NEAR(number(amp, "forward"), s.amp.forwardW(), 0.05);
    // The reflection coefficient is (3 - 1) / (3 + 1) = 0.5, and power goes with its square, which
    // gives the factor 0.25.
    EXPECT_NEAR(number(amp, "reflected"), s.amp.forwardW() * 0.25, 0.05);  // rho = 0.5 at SWR 3
    EXPECT_EQ(number(amp, "prot"), 0x20);
    EXPECT_NE(amp.find("\"silent\":true"), std::string::npos) << amp;
    EXPECT_NE(amp.find("\"standby\":false"), std::string::npos) << amp;
    EXPECT_NE(amp.find("\"antennas\":[\"short vertical\",\"40 m dipole\",\"25 m long wire\"]"),
              std::string::npos)
        << amp;
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check: running must be the first field.
    EXPECT_EQ(json.rfind("{\"running\":true,", 0), 0u) << json;
    EXPECT_EQ(StationJson(s, false).rfind("{\"running\":false,", 0), 0u);
}

TEST(StationView, AReadingThatIsNoNumberStillGivesReadableJson) {
    StationSnapshot s;
    // JSON has no spelling for NaN or infinity, and a single one would make the whole text
    // unparsable. The searches below cover the full text, so no key or label may contain these
    // letters either.
    s.amp.drive = std::numeric_limits<float>::quiet_NaN();
    s.amp.sinkC = std::numeric_limits<double>::infinity();
    const std::string json = StationJson(s, true);
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
    EXPECT_EQ(json.find("inf"), std::string::npos) << json;
}

TEST(StationView, TheTransceiverAndTheCatPeerShowTheirFrequencies) {
    StationSnapshot s;
    s.radio.freqA = 7'100'000;
    // Selector 1 reads as VFO B, while freqA is still shown as VFO A's own frequency.
    s.radio.vfoSel = 1;
    s.radio.tx = true;
    s.trxStreaming = false;
    s.ft817Hz = 21'200'000;
    s.ft817BadNibble = true;
    const std::string json = StationJson(s, true);
    const std::string trx = section(json, "trx"), ft817 = section(json, "ft817");
    EXPECT_EQ(number(trx, "freqA"), 7'100'000);
    EXPECT_NE(trx.find("\"vfo\":\"B\""), std::string::npos) << trx;
    EXPECT_NE(trx.find("\"tx\":true"), std::string::npos) << trx;
    EXPECT_NE(trx.find("\"streaming\":false"), std::string::npos) << trx;
    EXPECT_EQ(number(ft817, "freq"), 21'200'000);
    EXPECT_NE(ft817.find("\"badNibble\":true"), std::string::npos) << ft817;
}

}  // namespace
