// Values of setup.txt that no save writes: a value outside its setting's allowed set takes the
// default, one with a control character or a NUL is refused whole; each costs one error line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Setup.h"
#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;
using namespace std::string_literals;

class SetupValues : public ::testing::Test {
  protected:
    // Every setting as the station holds it after reading file: the file a save would write,
    // the whole record, and the works values that no line of that file shows.
    std::string heldAfter(const std::string& file) {
        initSetup(works);
        station.log().clear();
        ApplySetupText(works, file);
        std::string held = FormatSetupText(works);
        for (int i = 0; i < SetupRecord::kSize; ++i)
            held.push_back(works.setup->at(i));
        held += "|" + works.serverHost.get() + "|" + std::to_string(works.inChannels) + "|" +
                std::to_string(works.audioFrames);
        return held;
    }
    std::vector<std::string> errorLines() {
        std::vector<std::string> lines;
        for (const auto& line : station.log().systemLines()) {
            if (line.level == kLogError) lines.push_back(line.text);
        }
        return lines;
    }
    // A value of key that moves it off its default without an error, for a line before a bad
    // one; empty when none of the candidates does.
    std::string goodValueOf(const SetupKey& key, const std::string& defaults) {
        for (const char* candidate : {"2", "1", "0", "20", "ab"}) {
            const std::string held = heldAfter(std::string(key.name) + ": " + candidate + "\n");
            if (held != defaults && errorLines().empty()) return candidate;
        }
        return {};
    }
    void expectOneErrorLineNaming(const std::string& key, const std::string& line) {
        const auto errors = errorLines();
        ASSERT_EQ(errors.size(), 1u) << line;
        EXPECT_NE(errors[0].find("/opt/set/setup.txt: " + key + ": "), std::string::npos)
            << errors[0];
    }

    TestStation station;
    Works& works = station.works();
};

// Values no flag and no number can hold; texts take any value without a control character.
const std::vector<std::string> kBadFlags = {"a", "-1", "nan", "", "x1"};
const std::vector<std::string> kBadNumbers = {"a", "nan", "", "-", "x1"};

// A bad value after a good line: the setting has its default again, not the good value.
TEST_F(SetupValues, ValueOutsideItsSetTakesTheDefaultOfEverySetting) {
    const std::string defaults = heldAfter("");
    for (const SetupKey& key : SetupKeys()) {
        if (key.kind == SetupKey::Text) continue;
        const std::string good = goodValueOf(key, defaults);
        ASSERT_FALSE(good.empty()) << key.name;
        for (const std::string& bad : key.kind == SetupKey::Flag ? kBadFlags : kBadNumbers) {
            const std::string file = key.name + ": "s + good + "\n" + key.name + ": " + bad + "\n";
            EXPECT_EQ(heldAfter(file), defaults) << file;
            expectOneErrorLineNaming(key.name, file);
        }
    }
}

// Values some settings hold and these do not: a huge number, a choice beyond the last one.
TEST_F(SetupValues, ValueOutsideTheSetOfItsOwnSettingTakesTheDefault) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"EnableLinear", "99999999999"},
        {"EnableTime", "2"},
        {"EnableGPIO", "9"},
        {"EnableKeyb", "-0"},
        {"WebSocket", "3"},
        {"NumAntenna", "0"},
        {"Attenuator", "4"},
        {"AutoTuneMaxCicli", "5"},
        {"EnableFFT", "7"},
        {"TcpPort", "99999999999"},
        {"AudioCompress", "-99999999999"},
        // A packet of no frames, or one too large for the link, once aborted or spun.
        {"Multiplier", "-1"},
        {"Multiplier", "0"},
        {"Multiplier", "69"},
    };
    const std::string defaults = heldAfter("");
    for (const auto& c : cases) {
        const std::string file = c.key + ": "s + c.value + "\n";
        EXPECT_EQ(heldAfter(file), defaults) << file;
        expectOneErrorLineNaming(c.key, file);
    }
}

// A control character or a NUL anywhere in a value: the line is refused whole, and what the
// line before gave stays, in every kind of setting.
TEST_F(SetupValues, ValueWithAControlCharacterIsRefusedWholeInEverySetting) {
    const std::string defaults = heldAfter("");
    for (const SetupKey& key : SetupKeys()) {
        const std::string good = goodValueOf(key, defaults);
        ASSERT_FALSE(good.empty()) << key.name;
        const std::string line = key.name + ": "s + good + "\n";
        const std::string kept = heldAfter(line);
        for (const std::string& bad :
             {good.substr(0, 1) + '\0' + good.substr(1) + "x", "\x01" + good, good + "\x7f",
              good + "\r\r", "\x1b[2J" + good}) {
            const std::string file = line + key.name + ": " + bad + "\n";
            EXPECT_EQ(heldAfter(file), kept) << key.name << " with " << bad.size() << " bytes";
            expectOneErrorLineNaming(key.name, file);
        }
    }
}

TEST_F(SetupValues, CorruptRunFlagsLeaveEveryThreadOn) {
    ApplySetupText(works, "EnableLinear: a\nEnableTime: -1\nEnableGPIO: nan\nEnableKeyb: 1e9\n");
    for (int flag : {p::EnableLinear, p::EnableTime, p::EnableGPIO}) {
        EXPECT_EQ(works.setup->at(flag), '1') << flag;
    }
    EXPECT_EQ(errorLines().size(), 3u);  // "1e9" is a 1, as it always read
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "/opt/set/setup.txt: EnableLinear: -a- not allowed, default taken"));
}

TEST_F(SetupValues, PortWithANulKeepsItsWholeValueAndSavesIt) {
    station.writeFile("/opt/set/setup.txt", "LinPort: /dev/ttyS3\nLinPort: /\0dev/ttyS4\n"s);
    readSetup(works);
    EXPECT_EQ(works.setup->text(p::LinPort, 13), "/dev/ttyS3");
    EXPECT_TRUE(station.log().hasSystem(
        kLogError,
        "/opt/set/setup.txt: LinPort: value with a control character refused, -/dev/ttyS3- kept"));
    writeSetup(works);
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("\nLinPort: /dev/ttyS3\n"),
              std::string::npos);
}

}  // namespace
