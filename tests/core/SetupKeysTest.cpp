// The setup key table held to the documented layout and defaults of the settings: every row,
// the record before any file is read, and the works values a read starts from.
#include "core/SetupKeys.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "support/TestStation.h"

namespace {

// One expected row of the key table: position is the index of the setting's first character in the
// SetupRecord, width the number of characters from there. Pitch at 12 with width 10 takes 12 to
// 21, so Quality starts at 22.
struct Layout {
    const char* key;
    int position;  // -1: kept in works only
    int width;
};

// Every key in the order of the file, with where and how wide the record keeps it.
const Layout kLayout[] = {
    {"EnableKeyb", 0, 1},       {"EnableSpi", 1, 1},         {"EnableTouch", 2, 1},
    {"DelayedTouch", 3, 1},     {"EnableGPIO", 10, 1},       {"EnableRead", 4, 1},
    {"EnableWrite", 5, 1},      {"EnableCAT", 6, 1},         {"EnableLinear", 8, 1},
    {"EnableTime", 9, 1},       {"WebSocket", 11, 1},        {"Pitch", 12, 10},
    {"Quality", 22, 4},         {"AudioIn", 26, 20},         {"InChannels", 52, 2},
    {"AudioCompress", 54, 10},  {"Multiplier", 64, 3},       {"AudioOut", 67, 20},
    {"Server", 87, 16},         {"TcpPort", -1, 0},          {"CatPort", 103, 13},
    {"SerPort", 116, 13},       {"LinPort", 129, 13},        {"NumAntenna", 142, 1},
    {"EnablePwrPeak", 143, 1},  {"TempMode", 144, 1},        {"FreqSensIn", 145, 1},
    {"FreqPeriodTime", 146, 5}, {"Attenuator", 151, 1},      {"AttenuatorTune", 152, 1},
    {"SWRescAutoTune", 153, 6}, {"ViewTimeStr", 159, 1},     {"ViewTemp", 160, 1},
    {"MaxTemperature", 161, 6}, {"MaxTemperature2", 167, 6}, {"AutoTuneMaxCicli", 173, 1},
    {"PowerUnits", 174, 1},     {"SaveScreenIdx", 175, 1},   {"AutoTuneMode", 176, 1},
    {"EnableFFT", 46, 1},       {"Divide", 49, 3},           {"MaxTempAllowed", 177, 6},
    {"PSpar1", 183, 6},         {"PSpar2", 189, 6},          {"Isteresi1", 207, 1},
    {"Isteresi2", 208, 1},      {"PSpar3", 195, 6},          {"PSpar4", 201, 6},
    {"OffsetPlot", 209, 6},     {"CatSerialPort", 216, 13},  {"TUNEenabled", 229, 4},
    {"NumBanco", 233, 4},       {"GMpar1", 237, 6},          {"GMpar2", 243, 6},
    {"Peak_media", 249, 6},     {"Peak_ValDec", 255, 6},     {"Peak_TimeDec", 261, 6},
    {"Peak_Time", 267, 6},      {"MAXbank", 273, 4},         {"BTN_longpress_Time", 277, 6},
    {"EnableDebug", 283, 1},    {"Enable1600", 48, 1},       {"EnableLOGTemp", 284, 1},
};

// ADD_FAILURE marks the test as failed but lets it run on, so an unknown key still needs a valid
// reference to return; the first row serves for that.
const Layout& layoutOf(std::string_view key) {
    for (const Layout& l : kLayout) {
        if (l.key == key) return l;
    }
    ADD_FAILURE() << "no key " << key;
    return kLayout[0];
}

TEST(SetupKeys, EveryRowHasItsDocumentedPlaceAndWidth) {
    const auto keys = SetupKeys();
    // The loop indexes kLayout by the size of the other table, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(keys.size(), std::size(kLayout));
    for (size_t i = 0; i < keys.size(); ++i) {
        // Rows are compared by index, so a key moved within the table fails even if its place and
        // width are right.
        EXPECT_STREQ(keys[i].name, kLayout[i].key) << "line " << i + 1;
        EXPECT_EQ(keys[i].position, kLayout[i].position) << kLayout[i].key;
        EXPECT_EQ(keys[i].width, kLayout[i].width) << kLayout[i].key;
    }
}

// A setting read by its row takes exactly its own characters, however full the record is.
TEST(SetupKeys, SettingTextIsAsWideAsItsSetting) {
    SetupRecord setup;
    // No character is left zero, so no text can end early and a read that runs too far picks up
    // its neighbour's letters. Pitch, at 12 to 21, has to read as MNOPQRSTUV.
    for (int i = 0; i < SetupRecord::kSize; ++i)
        setup.set(i, static_cast<char>('A' + i % 26));
    for (const Layout& l : kLayout) {
        // TcpPort has no characters in the record to compare.
        if (l.position < 0) continue;
        std::string own;
        for (int i = l.position; i < l.position + l.width; ++i)
            own.push_back(setup.at(i));
        EXPECT_EQ(SettingText(setup, l.position), own) << l.key;
    }
    // The run flags of the links have no key.
    for (int position :
         {setup_pos::SerialLink, setup_pos::SpectrumSource, setup_pos::CatSerialPoll}) {
        // A position without a row gives a null key and an empty text, although its character was
        // filled above.
        EXPECT_EQ(SetupKeyAt(position), nullptr) << position;
        EXPECT_EQ(SettingText(setup, position), "") << position;
    }
}

// A default text by key; where it goes and how far it is padded comes from layoutOf.
struct Text {
    const char* key;
    const char* text;
};

// What a setup read starts from before the file: the whole record cleared, characters 0 to
// 283 '1', then these texts and flags.
const Text kRecordTexts[] = {
    {"Pitch", "2500"},
    {"Quality", "100"},
    {"AudioIn", "hw:1"},
    {"InChannels", "1"},
    {"AudioCompress", "64000"},
    {"Multiplier", "2"},
    {"AudioOut", "hw:1"},
    {"Server", "127.0.0.1"},
    {"CatPort", "/dev/ttyUSB0"},
    {"SerPort", "/dev/ttyUSB1"},
    {"LinPort", "/dev/ttyAMA0"},
    {"CatSerialPort", "/dev/ttyUSB1"},
    {"FreqPeriodTime", "10"},
    {"SWRescAutoTune", "0"},
    {"MaxTemperature", "600"},
    {"MaxTempAllowed", "700"},
    {"PSpar1", "3"},
    {"PSpar2", "150"},
    {"PSpar3", "900"},
    {"PSpar4", "100"},
    {"OffsetPlot", "0"},
    {"TUNEenabled", "0"},
    {"NumBanco", "1"},
    {"GMpar1", "2"},
    {"GMpar2", "100"},
    {"Peak_media", "2"},
    {"Peak_ValDec", "10"},
    {"Peak_TimeDec", "1"},
    {"Peak_Time", "3000"},
    {"MAXbank", "20"},
    {"BTN_longpress_Time", "5"},
};
// Flags that the fill with '1' would get wrong. A flag in neither list, such as EnableKeyb, is
// expected to stay '1'.
const char* const kRecordFlagsOff[] = {
    "EnableSpi",   "EnableTouch",    "DelayedTouch", "EnableCAT", "EnableRead",
    "EnableWrite", "EnablePwrPeak",  "EnableFFT",    "TempMode",  "FreqSensIn",
    "Attenuator",  "AttenuatorTune", "ViewTimeStr",  "ViewTemp",  "AutoTuneMaxCicli",
    "PowerUnits",  "SaveScreenIdx",  "AutoTuneMode",
};
const char* const kRecordFlagsOn[] = {"WebSocket", "NumAntenna"};

// The expected record is built in layers, and their order matters: zeros, then '1' up to 283, then
// texts, then flags, each over the one before. Characters from 284 on, EnableLOGTemp among them,
// stay zero. Settings without a text keep the fill: Divide is expected as three '1' characters
// here, while kWorksDefaults expects 0 for its value in works.
TEST(SetupKeys, RecordBeforeAnyFileIsTheDocumentedOne) {
    std::string expected(SetupRecord::kSize, '\0');
    for (int i = 0; i < 284; ++i)
        expected[static_cast<size_t>(i)] = '1';
    for (const Text& t : kRecordTexts) {
        const Layout& l = layoutOf(t.key);
        const std::string text(t.text);
        // The whole width is written, not just the text. Pitch puts 2500 in 12 to 15 and zeros in
        // 16 to 21, where the fill would otherwise leave '1' characters behind the number.
        for (int i = 0; i < l.width; ++i)
            expected[static_cast<size_t>(l.position + i)] =
                i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : '\0';
    }
    for (const char* key : kRecordFlagsOff)
        expected[static_cast<size_t>(layoutOf(key).position)] = '0';
    for (const char* key : kRecordFlagsOn)
        expected[static_cast<size_t>(layoutOf(key).position)] = '1';

    TestStation station;
    Works& works = station.works();
    // A value that no default uses: a character that initSetup fails to write still holds 'x' and
    // is reported with its index.
    for (int i = 0; i < SetupRecord::kSize; ++i)
        works.setup->set(i, 'x');
    initSetup(works, SetupMoment::StartUp);
    for (int i = 0; i < SetupRecord::kSize; ++i) {
        EXPECT_EQ(works.setup->at(i), expected[static_cast<size_t>(i)]) << "character " << i;
    }
}

// A setting kept in works: a line that moves it off its default, how to read it, and the
// documented default a setup read starts from.
struct InWorks {
    // The line has to give a value other than the default, or the test stops on it as moving
    // nothing.
    const char* line;
    // A plain function pointer that returns double, so that integers, floating point values and
    // flag bits fit in one table.
    double (*read)(const Works&);
    double value;
};

// The lambda captures nothing and so converts to the function pointer in InWorks. Its parameter
// may go unused because some rows, such as PeakDecrement, read a variable that is not a member of
// Works.
#define WORKS(line, expr, value) \
    InWorks(                     \
        line, []([[maybe_unused]] const Works& w) { return static_cast<double>(expr); }, value)

// The values are as works holds them, not as the file spells them: NumAntenna 3 is antenna 2, and
// MaxTemperature 655 is 65.5. They can also differ from the texts the record starts with. PSpar2
// is 150 in the record but 1000 here, and AudioCompress is 64000 there but 0 here, so one table
// cannot be derived from the other.
const InWorks kWorksDefaults[] = {
    WORKS("InChannels: 2", w.inChannels, 1),
    WORKS("AudioCompress: 32000", w.AudioCompress, 0),
    WORKS("Multiplier: 3", w.audioFrames, 240),
    WORKS("TcpPort: 7000", w.TcpPort, 6666),
    WORKS("NumAntenna: 3", w.antenna, 0),
    WORKS("EnablePwrPeak: 1", w.EnablePwrPeak, 0),
    WORKS("TempMode: 1", w.TempMode, 0),
    WORKS("FreqSensIn: 1", w.FreqSensIn, 0),
    WORKS("FreqPeriodTime: 20", w.FreqPeriodTime, 10),
    WORKS("Attenuator: 2", w.Attenuator, 0),
    WORKS("AttenuatorTune: 3", w.AttenuatorTune, 0),
    WORKS("SWRescAutoTune: 150", w.SWRescAutoTune, 0),
    WORKS("ViewTimeStr: 1", w.ViewTimeStr, 0),
    WORKS("ViewTemp: 1", w.ViewTemp, 0),
    WORKS("MaxTemperature: 655", w.MaxTemperature, 60.0),
    WORKS("MaxTemperature2: 900", w.MaxTemperature2, 80.0),
    WORKS("AutoTuneMaxCicli: 3", w.AutoTuneMaxCicli, 0),
    WORKS("PowerUnits: 1", w.PowerUnits, 0),
    WORKS("SaveScreenIdx: 2", w.SaveScreenIdx, 0),
    WORKS("AutoTuneMode: 1", w.tuneFlags & kTuneFlagEnabled, 0),
    WORKS("Divide: 7", w.Divide, 0),
    WORKS("MaxTempAllowed: 70", w.MaxTempAllowed, 60),
    WORKS("PSpar1: 5", w.PSpar1, 1),
    WORKS("PSpar2: 5", w.PSpar2, 1000),
    WORKS("PSpar3: 5", w.PSpar3, 0),
    WORKS("PSpar4: 5", w.PSpar4, 0),
    WORKS("Isteresi1: 4", w.Isteresi1, 1),
    WORKS("Isteresi2: 4", w.Isteresi2, 1),
    WORKS("OffsetPlot: 30", w.OffsetPlot, 0),
    WORKS("TUNEenabled: 1", w.TUNEenabled, 0),
    WORKS("NumBanco: 3", w.NumBanco, 1),
    WORKS("GMpar1: 5", w.GMpar1, 2),
    WORKS("GMpar2: 5", w.GMpar2, 100),
    WORKS("Peak_media: 5", fattoremedia, 2),
    WORKS("Peak_ValDec: 30", PeakDecrement, 1.0),
    WORKS("Peak_TimeDec: 5", PeakDecrementTime, 1),
    WORKS("Peak_Time: 500", TimerPeakSec, 3000),
    WORKS("MAXbank: 10", w.MAXbank, 20),
    WORKS("BTN_longpress_Time: 9", TIME_LONG_PRESS, 0.5),
    WORKS("EnableDebug: 1", w.EnableDebug, 0),
    WORKS("EnableLOGTemp: 1", w.EnableLOGTemp, 0),
};

#undef WORKS

// After a file that moved every setting, a new read starts from the documented defaults again,
// at start-up and at run time alike.
TEST(SetupKeys, ReadStartsFromTheDocumentedWorksDefaults) {
    // The server is a text, which the numeric table cannot hold, so it is written and checked on
    // its own.
    std::string file = "Server: 10.0.0.2\n";
    for (const InWorks& d : kWorksDefaults)
        file += std::string(d.line) + "\n";
    for (SetupMoment moment : {SetupMoment::StartUp, SetupMoment::RunTime}) {
        TestStation station;
        Works& works = station.works();
        // Some of the values read are not members of Works, so a new station alone does not show
        // that they start from their defaults.
        initSetup(works);
        ApplySetupText(works, file);
        // Guards the check further down: a setting still at its default would pass there whether
        // or not initSetup restores it.
        for (const InWorks& d : kWorksDefaults)
            ASSERT_NE(d.read(works), d.value) << d.line << " moves nothing";
        ASSERT_EQ(works.serverHost.get(), "10.0.0.2");

        // The call under test. No file is applied after it, so what is read next comes from the
        // defaults alone.
        initSetup(works, moment);
        const char* when = moment == SetupMoment::StartUp ? "at start-up" : "at run time";
        for (const InWorks& d : kWorksDefaults)
            EXPECT_DOUBLE_EQ(d.read(works), d.value) << d.line << ", " << when;
        EXPECT_EQ(works.serverHost.get(), "127.0.0.1") << when;
    }
}

}  // namespace
