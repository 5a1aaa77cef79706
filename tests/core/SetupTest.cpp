/*
 * Runs the reading, formatting and saving of the setup file against a TestStation, which supplies
 * the files, the shell and the log. A read starts from the defaults and then applies the lines of
 * the file; a save formats works and writes the file between a read-write and a read-only remount.
 * SetupFile holds the station and works for each case, and SetupLines adds a table of single
 * settings to it. The last cases tell settings from live state, using setLiveState and
 * expectLiveStateKept around a read or a factory default.
 */
#include "core/Setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/PassPhrase.h"
#include "core/SetupKeys.h"
#include "support/DefaultSetup.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;
constexpr const char* kSetup = "/opt/set/setup.txt";
// The cases compare these commands character for character and also use them as keys for prepared
// shell answers, so they have to match what the save runs.
const std::string kRw = "mount -o remount defaults,rw /opt/set";
const std::string kRo = "mount -v -n -o remount -r /opt/set";

class SetupFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // A pass phrase file in place keeps its creation out of the setup file's shell commands.
        station.writeFile(kPassPhrasePath, "test phrase\n");
    }

    // The line of key in the file as written now.
    std::string writtenLine(const std::string& key) {
        // The added line feed lets the first line be found like the others. With it and the colon
        // in the pattern, MaxTemperature does not match the MaxTemperature2 line.
        const std::string file = "\n" + station.readFile(kSetup);
        const size_t at = file.find("\n" + key + ": ");
        if (at == std::string::npos) return {};
        // The match starts at the line feed before the key, hence the + 1 and - 1. With "Pitch:
        // 25" as the first line, at is 0 and the next line feed is at 10, which gives 9
        // characters. A last line without a line feed runs to the end, since substr limits the
        // length.
        return file.substr(at + 1, file.find('\n', at + 1) - at - 1);
    }

    // Has to be declared before works, whose initializer calls it.
    TestStation station;
    Works& works = station.works();
};

TEST_F(SetupFile, MissingFileIsCreatedFromTheDefaults) {
    readSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
    EXPECT_TRUE(station.log().hasProgress("Init Setup! "));
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't open /opt/set/setup.txt"));
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kRw, kRo}));
}

// An empty file is not a missing one: the defaults apply, but nothing is created or remounted.
TEST_F(SetupFile, EmptyFileKeepsEveryDefaultAndIsNotRewritten) {
    station.writeFile(kSetup, "");
    readSetup(works);
    EXPECT_EQ(station.readFile(kSetup), "");
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_EQ(works.setup->text(p::LinPort, 13), "/dev/ttyAMA0");
    EXPECT_FLOAT_EQ(works.MaxTemperature, 60.0f);
    EXPECT_EQ(works.TcpPort, 6666);
    EXPECT_EQ(works.antenna, 0);
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "EnableKeyb: -1-"));
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "Server: -127.0.0.1-"));
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "TcpPort: -6666-"));
}

TEST_F(SetupFile, DefaultsSurviveAWriteAndReadUnchanged) {
    // The first read creates the file and the second parses it, so the defaults pass through text
    // once before they are saved again.
    readSetup(works);
    readSetup(works);
    writeSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
}

// One setting taken through a read and a save: check looks at works in between, and writtenLine is
// what the save has to produce for key.
struct LineCase {
    const char* name;
    const char* file;
    std::function<void(Works&)> check;
    const char* key;          // written back as
    const char* writtenLine;  // this line
};

// GoogleTest finds this by argument type and prints the name for a failing case, instead of the
// bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// SetupFile already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SetupLines : public SetupFile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SetupLines, ReadsAndWritesBack) {
    const LineCase& c = GetParam();
    station.writeFile(kSetup, c.file);
    readSetup(works);
    c.check(works);
    writeSetup(works);
    EXPECT_EQ(writtenLine(c.key), c.writtenLine);
}

// The written line shows what survived the read, so it often differs from the input. OffsetPlot 15
// is cut to whole units, 1.0, and comes back as 10. A text keeps one character less than its field
// is wide: LinPort, 13 wide, holds the 12 of "/dev/serial/". TUNEenabled 384 is 0x180, whose low
// byte is 128. OffsetPlot 1234567 is first cut to 12345, then to 1234.0, and is written as 12340.
// A refused value leaves the setting as it was, here mostly its default.
const LineCase kLineCases[] = {
    {"TenthsOfADegree", "MaxTemperature: 655\n",
     [](Works& w) { EXPECT_FLOAT_EQ(w.MaxTemperature, 65.5f); }, "MaxTemperature",
     "MaxTemperature: 655"},
    {"OffsetInWholeTenths", "OffsetPlot: 15\n",
     [](Works& w) { EXPECT_DOUBLE_EQ(w.OffsetPlot, 1.0); }, "OffsetPlot", "OffsetPlot: 10"},
    {"NoSpaceAfterTheColonIsIgnored", "EnableKeyb:0\n",
     [](Works& w) { EXPECT_EQ(w.setup->at(p::EnableKeyb), '1'); }, "EnableKeyb", "EnableKeyb: 1"},
    {"FlagCleared", "EnableKeyb: 0\n", [](Works& w) { EXPECT_EQ(w.setup->at(p::EnableKeyb), '0'); },
     "EnableKeyb", "EnableKeyb: 0"},
    {"LongTextCutToItsWidth", "LinPort: /dev/serial/by-id/a\n",
     [](Works& w) { EXPECT_EQ(w.setup->text(p::LinPort, 13), "/dev/serial/"); }, "LinPort",
     "LinPort: /dev/serial/"},
    {"SpectrumSourceStaysOn", "EnableFFT: 0\nEnable1600: 0\n",
     [](Works& w) {
         EXPECT_EQ(w.setup->at(p::EnableFFT), '0');
         EXPECT_EQ(w.setup->at(p::Enable1600), '0');
         // SpectrumSource has no key of its own, so switching off both spectrum settings in the
         // file must not reach it.
         EXPECT_EQ(w.setup->at(p::SpectrumSource), '1');
     },
     "Enable1600", "Enable1600: 0"},
    {"CarriageReturnLineFeed", "NumAntenna: 3\r\nServer: 10.0.0.2\r\nMAXbank: 12\r\n",
     [](Works& w) {
         // The file counts antennas from 1 and works from 0.
         EXPECT_EQ(w.antenna, 2);
         EXPECT_EQ(w.serverHost.get(), "10.0.0.2");
         EXPECT_EQ(w.MAXbank, 12);
     },
     "Server", "Server: 10.0.0.2"},
    {"NumberThatDoesNotConvertKeepsTheValue", "PSpar2: fast\n",
     [](Works& w) { EXPECT_EQ(w.PSpar2, 1000); }, "PSpar2", "PSpar2: 1000"},
    {"AntennaOutsideItsRangeIsIgnored", "NumAntenna: 7\n",
     [](Works& w) { EXPECT_EQ(w.antenna, 0); }, "NumAntenna", "NumAntenna: 1"},
    {"HundredthsOfSwr", "SWRescAutoTune: 150\n",
     [](Works& w) { EXPECT_FLOAT_EQ(w.SWRescAutoTune, 1.5f); }, "SWRescAutoTune",
     "SWRescAutoTune: 150"},
    {"PortAbove32767RoundTrips", "TcpPort: 40000\n", [](Works& w) { EXPECT_EQ(w.TcpPort, 40000); },
     "TcpPort", "TcpPort: 40000"},
    {"SixteenBitTuneLockKeepsItsLowByte", "TUNEenabled: 384\n",
     [](Works& w) { EXPECT_EQ(w.TUNEenabled, 128); }, "TUNEenabled", "TUNEenabled: 128"},
    {"TabInsideAServerNameIsKept", "Server: my\thost\n",
     [](Works& w) { EXPECT_EQ(w.serverHost.get(), "my\thost"); }, "Server", "Server: my\thost"},
    {"TabInsideACaptureDeviceIsKept", "AudioIn: plug:\tmic\n",
     [](Works& w) { EXPECT_EQ(w.setup->text(p::AudioIn, 20), "plug:\tmic"); }, "AudioIn",
     "AudioIn: plug:\tmic"},
    // A control character in a value is refused: the flag keeps what the line before gave.
    {"FlagWithAControlCharacterIsRefused", "EnableKeyb: 0\nEnableKeyb: \x01\n",
     [](Works& w) { EXPECT_EQ(w.setup->at(p::EnableKeyb), '0'); }, "EnableKeyb", "EnableKeyb: 0"},
    {"SecondCarriageReturnIsRefused", "Pitch: 25\r\r\n",
     [](Works& w) { EXPECT_EQ(w.setup->text(p::Pitch, 10), "2500"); }, "Pitch", "Pitch: 2500"},
    // A number is what its field holds: cut to five characters, then converted.
    {"WideTenthsOfADegreeAreReadAsTheFieldHoldsThem", "MaxTemperature: 1234567\n",
     [](Works& w) { EXPECT_FLOAT_EQ(w.MaxTemperature, 1234.5f); }, "MaxTemperature",
     "MaxTemperature: 12345"},
    {"WideOffsetIsReadAsTheFieldHoldsIt", "OffsetPlot: 1234567\n",
     [](Works& w) { EXPECT_DOUBLE_EQ(w.OffsetPlot, 1234.0); }, "OffsetPlot", "OffsetPlot: 12340"},
    {"NumberBeyond32BitsKeepsTheValue", "AudioCompress: 99999999999\n",
     [](Works& w) { EXPECT_EQ(w.AudioCompress, 0); }, "AudioCompress", "AudioCompress: 0"},
    {"MultiplierSetsTheAudioFrames", "Multiplier: 3\nAutoTuneMode: 1\nBTN_longpress_Time: 8\n",
     [](Works& w) {
         // 720 is 3 times the 240 frames that works starts with. The long press time is given in
         // tenths, so 8 becomes 0.8.
         EXPECT_EQ(w.audioFrames, 720);
         EXPECT_EQ(w.tuneFlags, kTuneFlagEnabled);
         EXPECT_DOUBLE_EQ(TIME_LONG_PRESS, 0.8);
     },
     "BTN_longpress_Time", "BTN_longpress_Time: 8"},
};

// The name becomes part of the test's name, so each has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetupLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every key with a value wider than any field, and with values ending in carriage returns:
// what a save writes reads back to the very same file.
TEST_F(SetupFile, EverySettingRoundTripsWhateverItsValue) {
    for (const char* value :
         {"-98765432109876543210", "98765432109876543210", "7\r", "\r", "1\t2\x7f", "0x1F"}) {
        std::string file;
        for (const SetupKey& key : SetupKeys())
            file += std::string(key.name) + ": " + value + "\r\n";
        // Both passes start from the defaults, so a value that is refused falls back to the same
        // setting each time and not to what an earlier value left.
        initSetup(works);
        ApplySetupText(works, file);
        // The reference is the first save, not the input: values may be cut or refused once, but a
        // second pass must change nothing more.
        const std::string saved = FormatSetupText(works);
        initSetup(works);
        ApplySetupText(works, saved);
        EXPECT_EQ(FormatSetupText(works), saved) << "value " << value;
    }
}

TEST_F(SetupFile, EditedValuesAreSavedWithoutDrift) {
    readSetup(works);
    // Eleven menu steps of 0.1 degree from 60.0 sum to 61.09998 in float: truncating would
    // store 610.
    for (int i = 0; i < 11; ++i)
        works.MaxTemperature = works.MaxTemperature + 0.1f;
    writeSetup(works);
    EXPECT_EQ(writtenLine("MaxTemperature"), "MaxTemperature: 611");
}

TEST_F(SetupFile, SecondReadRestoresDefaultsOfKeysTheNewFileLacks) {
    station.writeFile(kSetup, "TempMode: 1\nEnablePwrPeak: 1\nDivide: 7\n");
    readSetup(works);
    ASSERT_EQ(works.TempMode, 1);
    // With its line gone, TempMode can return to 0 only if the read resets the settings before it
    // applies the file.
    station.writeFile(kSetup, "");
    readSetup(works);
    EXPECT_EQ(works.TempMode, 0);
    EXPECT_EQ(works.EnablePwrPeak, 0);
    EXPECT_EQ(works.Divide, 0);
}

// A file that is there but cannot be read (here a folder in its place; on the unit a card
// read error) is no missing file: it is logged with its cause and never replaced.
TEST_F(SetupFile, UnreadableFileIsLoggedAndLeftAsItIs) {
    std::filesystem::create_directory(station.file(kSetup));
    readSetup(works);
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "can't read /opt/set/setup.txt: Is a directory (error 21)"));
    EXPECT_FALSE(station.log().hasProgress("Init Setup! "));
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_EQ(works.setup->text(p::LinPort, 13), "/dev/ttyAMA0");  // the defaults in force

    // Nor does a later save replace it with the defaults in memory.
    writeSetup(works);
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(
        station.log().hasSystem(kLogError, "/opt/set/setup.txt could not be read: left as it is"));
    EXPECT_TRUE(std::filesystem::is_directory(station.file(kSetup)));

    // Once it reads again, saves go through.
    std::filesystem::remove(station.file(kSetup));
    station.writeFile(kSetup, "EnableKeyb: 0\n");
    // Brings EnableKeyb 0 into works; without it the save would write the default, 1.
    readSetup(works);
    writeSetup(works);
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kRw, kRo}));
    EXPECT_EQ(writtenLine("EnableKeyb"), "EnableKeyb: 0");
}

TEST_F(SetupFile, FailedRemountWritesNothing) {
    station.writeFile(kSetup, "EnableKeyb: 0\n");
    // The second number of the answer is the error that the log line reports.
    station.shell().answer(kRw, {32, 30, {}});
    readSetup(works);
    // Makes memory differ from the file, so that a write despite the failed remount would show.
    works.setup->set(p::EnableKeyb, '1');
    writeSetup(works);
    EXPECT_EQ(station.readFile(kSetup), "EnableKeyb: 0\n");
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    // The folder never became writable, so no read-only remount follows.
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kRw}));
}

TEST_F(SetupFile, FailedReadOnlyRemountIsLoggedAfterTheWrite) {
    // Set before the read because it is the read that creates the missing file and so runs the
    // remounts. The file has to be complete even though the folder could not be put back to
    // read-only.
    station.shell().answer(kRo, {32, 16, {}});
    readSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount ro /opt/set/ error 16"));
}

TEST_F(SetupFile, ConcurrentWritesNeverInterleave) {
    readSetup(works);
    // Drops the remounts of the first read, so that 4 writers with 25 saves of 2 commands each
    // give exactly 200.
    station.shell().clear();
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                works.PSpar2 = t * 1000 + i;
                writeSetup(works);
            }
        });
    }
    for (auto& w : writers)
        w.join();
    const auto commands = station.shell().commands();
    ASSERT_EQ(commands.size(), 200u);
    // Strict pairs show that one save ends before the next begins: a second writer entering
    // between the two remounts would put a read-write command at an odd index.
    for (size_t i = 0; i < commands.size(); i += 2) {
        ASSERT_EQ(commands[i], kRw);
        ASSERT_EQ(commands[i + 1], kRo);
    }
    // Whole file, every key once.
    const std::string file = station.readFile(kSetup);
    // One line for each row of the key table, so this number changes when a key is added or
    // removed.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 63);
}

}  // namespace

namespace {

// State of the process, the links, the faults and the tuner that no setting holds.
void setLiveState(Works& w) {
    // These values are chosen to differ from the start-up defaults that
    // ReadAtStartUpStartsFromEveryDefault expects; a value equal to its default could not show
    // whether a read reset it.
    w.running = 0;
    w.faultMute = 0;
    w.cmdBurst = 1;
    w.ModeWorkIdx = 1;
    w.byPassAmpl = 0;
    w.tuneVal = 0x800123;
    w.tuneFlags = kTuneFlagCarrier | kTuneFlagEnabled;  // a search's bit and the AutoTuneMode bit
    w.tsPwin = 1189;
    w.tsFwd = 3656;
    w.tsRefl = 2101;
    w.tsCorrente = 3498;
    w.confRow = 5;
    w.bandRow = 3;
    w.freq = 7100000;
    w.setup->set(setup_pos::SerialLink, '0');
    w.setup->set(setup_pos::CatSerialPoll, '1');
    // Unlike the two link flags above, EnableRead has a key in the file, yet a read at run time
    // has to keep its current state.
    w.setup->set(setup_pos::EnableRead, '1');
}

void expectLiveStateKept(Works& w) {
    EXPECT_EQ(w.running, 0);
    EXPECT_EQ(w.faultMute, 0);
    EXPECT_EQ(w.cmdBurst, 1);
    EXPECT_EQ(w.ModeWorkIdx, 1);
    EXPECT_EQ(w.byPassAmpl, 0);
    EXPECT_EQ(w.tuneVal, 0x800123u);
    // Only the carrier bit is live state. The kTuneFlagEnabled bit in the same word belongs to the
    // AutoTuneMode setting and may change with a read.
    EXPECT_EQ(w.tuneFlags & kTuneFlagCarrier, kTuneFlagCarrier);
    EXPECT_EQ(w.tsPwin, 1189);
    EXPECT_EQ(w.tsFwd, 3656);
    EXPECT_EQ(w.tsRefl, 2101);
    EXPECT_EQ(w.tsCorrente, 3498);
    EXPECT_EQ(w.confRow, 5);
    EXPECT_EQ(w.bandRow, 3);
    EXPECT_EQ(w.freq, 7100000);
    EXPECT_EQ(w.setup->at(setup_pos::SerialLink), '0');
    EXPECT_EQ(w.setup->at(setup_pos::CatSerialPoll), '1');
    EXPECT_EQ(w.setup->at(setup_pos::EnableRead), '1');
}

TEST_F(SetupFile, ReadAtRunTimeRestoresSettingsButNoLiveState) {
    readSetup(works, SetupMoment::StartUp);
    works.PSpar2 = 5;
    setLiveState(works);
    // EnableRead contradicts the live '1' and must lose to it, while AutoTuneMode must clear its
    // own bit and leave the carrier bit beside it set.
    station.writeFile(kSetup, "MaxTemperature: 655\nEnableRead: 0\nAutoTuneMode: 0\n");
    readSetup(works, SetupMoment::RunTime);
    expectLiveStateKept(works);
    EXPECT_FLOAT_EQ(works.MaxTemperature, 65.5f);
    EXPECT_EQ(works.PSpar2, 1000);  // a key the file lacks takes its default
    EXPECT_EQ(works.tuneFlags & kTuneFlagEnabled, 0);
}

TEST_F(SetupFile, ReadAtStartUpStartsFromEveryDefault) {
    // Set before the read, so that each default checked below has something to replace.
    setLiveState(works);
    station.writeFile(kSetup, "MaxTemperature: 655\n");
    readSetup(works, SetupMoment::StartUp);
    EXPECT_EQ(works.running, 1);
    EXPECT_EQ(works.faultMute, 1);
    EXPECT_EQ(works.cmdBurst, 0);
    EXPECT_EQ(works.ModeWorkIdx, -1);
    EXPECT_EQ(works.byPassAmpl, 1);
    EXPECT_EQ(works.tuneVal, 0u);
    // The whole word is compared here, since at start-up the carrier bit has to go as well.
    EXPECT_EQ(works.tuneFlags, 0);
    EXPECT_EQ(works.tsPwin, 4095);
    EXPECT_EQ(works.confRow, -1);
    EXPECT_EQ(works.setup->at(setup_pos::SerialLink), '1');
    EXPECT_EQ(works.setup->at(setup_pos::EnableRead), '0');
    EXPECT_FLOAT_EQ(works.MaxTemperature, 65.5f);
}

TEST_F(SetupFile, FactoryDefaultRestoresTheSettingsOnly) {
    // Three settings off their defaults, so that the factory default has something to restore both
    // in works and in the file.
    station.writeFile(kSetup, "MaxTemperature: 655\nPSpar2: 5\nNumAntenna: 3\n");
    readSetup(works, SetupMoment::StartUp);
    setLiveState(works);
    // The saved file is compared as a whole with the default one, in which this flag is 0.
    works.setup->set(setup_pos::EnableRead, '0');  // remote operation off
    FactoryDefaultSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
    EXPECT_FLOAT_EQ(works.MaxTemperature, 60.0f);
    EXPECT_EQ(works.PSpar2, 1000);
    EXPECT_EQ(works.antenna, 0);
    // Set by hand, so the check that follows says nothing about what FactoryDefaultSetup does with
    // this flag.
    works.setup->set(setup_pos::EnableRead, '1');  // what setLiveState left, for the check
    expectLiveStateKept(works);
}

}  // namespace
