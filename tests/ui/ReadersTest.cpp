#include "ui/Readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

#include "core/Works.h"
#include "support/TestStation.h"

namespace {

// Answers "my_temp" from a list of replies, the last one again once the list is used up, and
// counts how often it was asked.
class TempShell : public Shell {
  public:
    std::deque<ScriptedShell::Answer> replies;
    int asked = 0;

    ShellResult run(const std::string&) override { return {127, 0}; }
    ShellResult read(const std::string& command, std::string& output) override {
        EXPECT_EQ(command, "my_temp");
        ++asked;
        const ScriptedShell::Answer reply = replies.front();
        if (replies.size() > 1) replies.pop_front();
        output = reply.output;
        return {reply.status, reply.error};
    }
};

class CpuTemp : public ::testing::Test {
  protected:
    void SetUp() override {
        auto owned = std::make_unique<TempShell>();
        shell = owned.get();
        works.sys.shell = std::move(owned);
        works.cpuTemp = 11;
        works.gpuTemp = 22;
    }
    // One call a second later than the last.
    void readNextSecond() {
        station.clock().advanceUs(kCpuTempIntervalUs);
        ReadCPUTemp(works);
    }
    int errorLines() {
        int n = 0;
        for (const auto& line : station.log().systemLines())
            n += line.level == kLogError;
        return n;
    }

    TestStation station;
    Works& works = station.works();
    TempShell* shell = nullptr;
};

TEST_F(CpuTemp, ValuesFromTheTwoLines) {
    const struct {
        const char* output;
        float cpu, gpu;
    } cases[] = {
        {"47.774\ntemp=47.2'C\n", 47.774f, 47.2f},
        {"51\ntemp=50.0'C\nthird line\n", 51, 50},
        {"46.5\ntemp=100.4'C\n", 46.5f, 100},  // four characters: "100."
        {"45.0\n", 45, 22},                    // no second line: GPU kept
        {"45.0\ntemp=\n", 45, 22},
        {"", 11, 22},
        {"N/A\ntemp=44.1'C\n", 11, 44.1f},  // no number: CPU kept
        {"48.25", 48.25f, 22},              // a last line without its newline
    };
    for (const auto& c : cases) {
        works.cpuTemp = 11;
        works.gpuTemp = 22;
        shell->replies = {{0, 0, c.output}};
        readNextSecond();
        EXPECT_FLOAT_EQ(works.cpuTemp, c.cpu) << c.output;
        EXPECT_FLOAT_EQ(works.gpuTemp, c.gpu) << c.output;
    }
}

// The refresh calls it on every pass of about 10 ms; the command runs once a second.
TEST_F(CpuTemp, CommandRunsAtMostOnceASecond) {
    shell->replies = {{0, 0, "40.0\ntemp=39.0'C\n"}, {0, 0, "41.0\ntemp=40.0'C\n"}};
    for (int pass = 0; pass < 100; ++pass) {
        ReadCPUTemp(works);
        station.clock().advanceUs(9'999);
    }
    EXPECT_EQ(shell->asked, 1);
    EXPECT_FLOAT_EQ(works.cpuTemp, 40);
    station.clock().advanceUs(100);  // 1 s after the first call
    ReadCPUTemp(works);
    EXPECT_EQ(shell->asked, 2);
    EXPECT_FLOAT_EQ(works.cpuTemp, 41);
    for (int pass = 0; pass < 400; ++pass) {
        ReadCPUTemp(works);
        station.clock().advanceUs(10'000);
    }
    EXPECT_EQ(shell->asked, 5);  // 4 s of passes: again at 2 s, 3 s and 4 s
}

// A missing helper must not end the station: the values stay, one line says why, and the
// command is tried again, once a second.
TEST_F(CpuTemp, CommandThatCannotStartIsLoggedOnceAndTheStationCarriesOn) {
    const struct {
        int status;
        int error;
    } failures[] = {{-1, 24}, {127, 0}, {126, 0}};
    for (const auto& f : failures) {
        station.log().clear();
        works.cpuTempFailLogged = 0;
        shell->replies = {{f.status, f.error, ""}};
        for (int i = 0; i < 5; ++i)
            readNextSecond();
        EXPECT_FLOAT_EQ(works.cpuTemp, 11) << f.status;
        EXPECT_FLOAT_EQ(works.gpuTemp, 22) << f.status;
        EXPECT_EQ(errorLines(), 1) << f.status;
    }
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "can't run my_temp: status 126, error 0; temperatures kept"));
}

TEST_F(CpuTemp, AFailureAfterItWorkedAgainIsLoggedAgain) {
    shell->replies = {{127, 0, ""}, {127, 0, ""}, {0, 0, "42.0\ntemp=41.0'C\n"}, {127, 0, ""}};
    for (int i = 0; i < 4; ++i)
        readNextSecond();
    EXPECT_FLOAT_EQ(works.cpuTemp, 42);
    EXPECT_EQ(errorLines(), 2);
}

TEST_F(CpuTemp, CommandThatFailsAfterPrintingStillGivesItsValues) {
    shell->replies = {{1, 0, "43.5\ntemp=43.0'C\n"}};
    readNextSecond();
    EXPECT_FLOAT_EQ(works.cpuTemp, 43.5f);
    EXPECT_FLOAT_EQ(works.gpuTemp, 43.0f);
    EXPECT_EQ(errorLines(), 0);
}

class DateText : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (hadTz) oldTz = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadTz) {
            ::setenv("TZ", oldTz.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    bool hadTz = false;
    std::string oldTz;
    TestStation station;
    Works& works = station.works();
};

TEST_F(DateText, LocalTimeRewrittenOnlyWhenTheSecondChanged) {
    ReadDataOra(works);  // the virtual clock starts at 1,800,000,000 s
    EXPECT_EQ(works.dateText.get(), "2027-01-15 08:00:00");
    works.dateText.set("marked");
    station.clock().advanceUs(999'999);
    ReadDataOra(works);
    EXPECT_EQ(works.dateText.get(), "marked");  // the same second: nothing written
    station.clock().advanceUs(1);
    ReadDataOra(works);
    EXPECT_EQ(works.dateText.get(), "2027-01-15 08:00:01");
    station.clock().advanceUs(3'600'000'000LL);
    ReadDataOra(works);
    EXPECT_EQ(works.dateText.get(), "2027-01-15 09:00:01");
}

TEST(ConversionCelsius_to_Fahrenheit, Degrees) {
    const struct {
        float c, f;
    } cases[] = {{0, 32}, {100, 212}, {-40, -40}, {37, 98.6f}, {47.2f, 116.96f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ConversionCelsius_to_Fahrenheit(c.c), c.f, 1e-4) << c.c;
}

}  // namespace
