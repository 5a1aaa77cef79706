// The button thread: opening the GPIO page, the pin configuration, each cycle's outputs, and
// the thread's run from its first line to its last.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <utility>
#include <vector>

#include "GpioBench.h"
#include "support/TestStation.h"
#include "ui/Gpio.h"
#include "ui/PanelState.h"

namespace {

// Runs the button thread's GPIO code against simulated registers, so pins, pulls and register
// writes can be read back without a board. The configuration test checks the end state first and
// then the recorded order of writes. The cycle tests start from lines driven to the wrong level.
// The two open failures are each run twice, once for the returned status and log, once through
// GpioLoop in a child process that has to exit. The last test runs GpioLoop on a station thread
// until the run flag is cleared.
TEST(GpioStart, ConfiguresTheBoardLinesAsOutputsAndTheKeysAsPulledUpInputs) {
    TestStation station;
    SimulatedGpio& gpio = station.gpio();
    // Recording starts before the page is opened, because the order checks below need the list of
    // writes from the first one on.
    gpio.recordWrites(true);
    std::unique_ptr<GpioRegisters> registers;
    ASSERT_EQ(OpenGpioRegisters(station.works(), registers), 0);
    EXPECT_EQ(gpio.openedPath(), station.file("/dev/mem"));
    ConfigureGpioPins(station.works(), *registers);

    for (int pin : {4, 6, 13, 16})
        EXPECT_EQ(gpio.function(pin), gpio_reg::kFunctionOutput) << "GPIO " << pin;
    // GPIO 22 to 27 carry keys 1 to 6. With the pull-up on and no key held, the line reads high,
    // so a pressed key is a low level.
    for (int pin = 22; pin <= 27; ++pin) {
        EXPECT_EQ(gpio.function(pin), gpio_reg::kFunctionInput) << "GPIO " << pin;
        EXPECT_EQ(gpio.pull(pin), gpio_reg::kPullUp) << "GPIO " << pin;
        EXPECT_TRUE(gpio.level(pin)) << "a released key reads 1";
    }
    EXPECT_EQ(gpio.pull(21), gpio_reg::kPullDown) << "only the keys' pulls change";
    EXPECT_TRUE(gpio.level(13));

    // GPIO 13 high before it drives; the pull code clocked in, then both registers cleared.
    const auto writes = gpio.writes();
    // Gives the index of the first write that matches both offset and value, or -1. The value has
    // to match whole: a write that set two pins at once would not be found.
    const auto at = [&](uint32_t offset, uint32_t value) {
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i] == std::make_pair(offset, value)) return static_cast<int>(i);
        return -1;
    };
    // The same for the board lines, whose clock must not fall while the board listens.
    for (int pin : {gpio_pin::kFwUpdate, gpio_pin::kBoardData, gpio_pin::kBoardClock}) {
        // For GPIO 13 this looks for 0x2000 in the set register. The write has to carry that pin's
        // bit alone.
        const int set = at(gpio_reg::kOutputSet0, 1u << pin);
        ASSERT_GE(set, 0) << "GPIO " << pin;
        // A function select register holds three bits for each of several pins, so writes made for
        // a neighbour show up here too. Shifting and masking with 7 leaves this pin's own field,
        // which must not say output in a write before the pin was set high.
        for (int i = 0; i < set; ++i) {
            if (writes[i].first != gpio_reg::functionSelectOffset(pin)) continue;
            EXPECT_NE((writes[i].second >> gpio_reg::functionSelectShift(pin)) & 7,
                      gpio_reg::kFunctionOutput)
                << "GPIO " << pin << " made an output before it was set high";
        }
    }
    // Six ones moved up by 22 give 0x0FC00000, the bits of GPIO 22 to 27.
    const uint32_t keyPins = 0x3Fu << 22;
    std::vector<std::pair<uint32_t, uint32_t>> pulls;
    for (const auto& w : writes)
        if (w.first == gpio_reg::kPullUpDown || w.first == gpio_reg::kPullUpDownClock0)
            pulls.push_back(w);
    // The pull code has to be in place before the clock bits take it over into the pins, and both
    // registers go back to zero afterwards. Comparing the whole list also catches an extra,
    // missing or swapped write.
    EXPECT_EQ(pulls, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {gpio_reg::kPullUpDown, gpio_reg::kPullUp},
                         {gpio_reg::kPullUpDownClock0, keyPins},
                         {gpio_reg::kPullUpDown, gpio_reg::kPullOff},
                         {gpio_reg::kPullUpDownClock0, 0}}));
}

// The outputs of every cycle: GPIO 16 and the clock line high, GPIO 13 low only while a firmware
// update is armed.
struct OutputCase {
    const char* name;
    uint8_t updateFlags;
    // Level expected on the kFwUpdate line after one cycle, true for high.
    bool line13;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutputCase. Without it a failure would show the case as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class CycleOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CycleOutputs, FollowTheFirmwareUpdateSwitch) {
    GpioBench bench;
    // Both lines start low, so a high level afterwards can only come from DriveCycleOutputs.
    DrivePin(bench.registers(), gpio_pin::kPollMark, false);
    DrivePin(bench.registers(), gpio_pin::kBoardClock, false);
    bench.works().updateFlags = GetParam().updateFlags;
    DriveCycleOutputs(bench.works(), bench.registers());
    EXPECT_TRUE(bench.gpio().level(gpio_pin::kPollMark));
    EXPECT_TRUE(bench.gpio().level(gpio_pin::kBoardClock));
    EXPECT_EQ(bench.gpio().level(gpio_pin::kFwUpdate), GetParam().line13);
}

// The last row sets two other switches together: a test for nonzero flags instead of the arm bit
// would pull the line low and fail there. The names become part of the test names, so they may
// hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Flags, CycleOutputs,
                         ::testing::Values(OutputCase{"Idle", 0, true},
                                           OutputCase{"FwUpdateArmed", kUpdateFlagFwArm, false},
                                           OutputCase{"OtherSwitches",
                                                      kUpdateFlagUiArm | kUpdateFlagRemoteService,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page that cannot be had ends the process with the status that says why.
struct OpenCase {
    const char* name;
    SimulatedGpio::Fail step;
    // What OpenGpioRegisters returns. As an exit status just the low eight bits survive, so -1 is
    // seen as 255.
    int status;
    // Looked for at error level. The 12 in the mapping row is ENOMEM, the error both tests inject.
    const char* line;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class GpioOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(GpioOpen, LogsWhyAndGivesTheExitStatus) {
    TestStation station;
    station.gpio().failAt(GetParam().step, ENOMEM);
    std::unique_ptr<GpioRegisters> registers;
    EXPECT_EQ(OpenGpioRegisters(station.works(), registers), GetParam().status);
    // A failed open must leave the pointer empty, whichever step failed.
    EXPECT_EQ(registers, nullptr);
    EXPECT_TRUE(station.log().hasSystem(kLogInfo, "GPIO operations start\n"));
    EXPECT_TRUE(station.log().hasSystem(kLogError, GetParam().line));
}

TEST_P(GpioOpen, EndsTheWholeProcess) {
    if (std::getenv("ZIB_QEMU_USER") != nullptr)
        GTEST_SKIP() << "a threadsafe death test runs the test program again, and a program "
                        "under qemu-user cannot exec one of its own architecture";
    // In this style the child starts the test program afresh instead of going on from a fork,
    // which would copy just the calling thread and could leave locks held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const OpenCase c = GetParam();
    // The station is built inside the statement, so it belongs to the child. If GpioLoop came back
    // instead of ending the process, the statement would finish and the test would fail. The empty
    // pattern accepts whatever is on standard error.
    EXPECT_EXIT(
        {
            TestStation station;
            station.works().running = 1;
            station.gpio().failAt(c.step, ENOMEM);
            GpioLoop(station.works(), [](Works&, int, int) { return 0; });
        },
        ::testing::ExitedWithCode(c.status & 0xFF), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, GpioOpen,
                         ::testing::Values(OpenCase{"DeviceDoesNotOpen", SimulatedGpio::Fail::open,
                                                    8, "can't open /dev/mem"},
                                           OpenCase{"PageDoesNotMap", SimulatedGpio::Fail::map, -1,
                                                    "mmap error 12\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The thread's whole run on the virtual clock: its lines, a key press handed to the dispatcher,
// and its end once the run flag drops.
TEST(GpioThread, RunsFromItsStartLinesToItsEndLine) {
    TestStation station;
    Works& works = station.works();
    works.running = 1;
    // Written by the dispatcher on the thread and read here, hence atomic.
    std::atomic<int> calls{0}, lastKey{0};
    // The hold is set up before the thread starts, so the thread cannot run past its beginning.
    station.gpio().holdKey(5, 100'000, 200'000);
    station.threads().start([&] {
        GpioLoop(works, [&](Works&, int key, int longMask) {
            // A zero mask marks a short press. Were the press reported as a long one, lastKey
            // would stay 0 and the check for 5 would fail.
            if (longMask == 0) lastKey = key;
            // Counted after lastKey is stored, so a waiter that sees the count also sees the key.
            ++calls;
            return 0;
        });
    });
    EXPECT_TRUE(waitFor([&] { return calls.load() > 0; }));
    works.running = 0;
    station.threads().stop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastKey, 5);
    CapturedLog& log = station.log();
    const int start = log.indexOfSystem("GPIO operations start\n");
    const int loop = log.indexOfSystem("GPIO loop start\n");
    const int end = log.indexOfSystem("GPIO operations end\n");
    // The start line has to be present, and the strict comparisons after it put the loop line and
    // the end line behind it in that order.
    EXPECT_GE(start, 0);
    EXPECT_GT(loop, start);
    EXPECT_GT(end, loop);
    EXPECT_TRUE(log.hasProgress(" t1 1 -1, t2 1 -1, t3 1 -1, t4 1 -1, t5 1 -1, t6 1 -1\n"));
}

}  // namespace
