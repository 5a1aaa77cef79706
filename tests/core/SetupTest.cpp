#include "core/Setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/PassPhrase.h"
#include "support/DefaultSetup.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;
constexpr const char* kSetup = "/opt/set/setup.txt";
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
        const std::string file = "\n" + station.readFile(kSetup);
        const size_t at = file.find("\n" + key + ": ");
        if (at == std::string::npos) return {};
        return file.substr(at + 1, file.find('\n', at + 1) - at - 1);
    }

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
    readSetup(works);
    readSetup(works);
    writeSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
}

struct LineCase {
    const char* name;
    const char* file;
    std::function<void(Works&)> check;
    const char* key;          // written back as
    const char* writtenLine;  // this line
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class SetupLines : public SetupFile, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SetupLines, ReadsAndWritesBack) {
    const LineCase& c = GetParam();
    station.writeFile(kSetup, c.file);
    readSetup(works);
    c.check(works);
    writeSetup(works);
    EXPECT_EQ(writtenLine(c.key), c.writtenLine);
}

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
         EXPECT_EQ(w.setup->at(p::SpectrumSource), '1');
     },
     "Enable1600", "Enable1600: 0"},
    {"CarriageReturnLineFeed", "NumAntenna: 3\r\nServer: 10.0.0.2\r\nMAXbank: 12\r\n",
     [](Works& w) {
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
    {"MultiplierSetsTheAudioFrames", "Multiplier: 3\nAutoTuneMode: 1\nBTN_longpress_Time: 8\n",
     [](Works& w) {
         EXPECT_EQ(w.audioFrames, 720);
         EXPECT_EQ(w.tuneFlags, 1);
         EXPECT_DOUBLE_EQ(TIME_LONG_PRESS, 0.8);
     },
     "BTN_longpress_Time", "BTN_longpress_Time: 8"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SetupLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
    station.writeFile(kSetup, "");
    readSetup(works);
    EXPECT_EQ(works.TempMode, 0);
    EXPECT_EQ(works.EnablePwrPeak, 0);
    EXPECT_EQ(works.Divide, 0);
}

TEST_F(SetupFile, FailedRemountWritesNothing) {
    station.writeFile(kSetup, "EnableKeyb: 0\n");
    station.shell().answer(kRw, {32, 30, {}});
    readSetup(works);
    works.setup->set(p::EnableKeyb, '1');
    writeSetup(works);
    EXPECT_EQ(station.readFile(kSetup), "EnableKeyb: 0\n");
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount rw /opt/set/ error 30"));
    EXPECT_EQ(station.shell().commands(), (std::vector<std::string>{kRw}));
}

TEST_F(SetupFile, FailedReadOnlyRemountIsLoggedAfterTheWrite) {
    station.shell().answer(kRo, {32, 16, {}});
    readSetup(works);
    EXPECT_EQ(station.readFile(kSetup), kDefaultSetupFile);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "can't mount ro /opt/set/ error 16"));
}

TEST_F(SetupFile, ConcurrentWritesNeverInterleave) {
    readSetup(works);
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
    for (size_t i = 0; i < commands.size(); i += 2) {
        ASSERT_EQ(commands[i], kRw);
        ASSERT_EQ(commands[i + 1], kRo);
    }
    // Whole file, every key once.
    const std::string file = station.readFile(kSetup);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 63);
}

}  // namespace
