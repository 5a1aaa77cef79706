// The GPIO service: the production page of the memory device, and the simulated block that
// behaves like the chip.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Clock.h"
#include "platform/Gpio.h"
#include "platform/SimulatedGpio.h"

namespace {

TEST(DevMemGpio, SaysWhichStepFailed) {
    DevMemGpio gpio;
    const GpioOpening missing = gpio.open("/nonexistent/mem");
    EXPECT_EQ(missing.failure, GpioOpening::Failure::open);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.registers, nullptr);
    // A device that opens but has no page to map.
    const GpioOpening unmappable = gpio.open("/dev/null");
    EXPECT_EQ(unmappable.failure, GpioOpening::Failure::map);
    // The exact errno of a refused mapping is left open; it just has to be reported.
    EXPECT_NE(unmappable.error, 0);
    EXPECT_EQ(unmappable.registers, nullptr);
}

class Block : public ::testing::Test {
  protected:
    void SetUp() override {
        GpioOpening opening = gpio.open("/dev/mem");
        // A fatal failure in SetUp keeps the test body from running, so the tests use registers
        // without a null check.
        ASSERT_NE(opening.registers, nullptr);
        registers = std::move(opening.registers);
    }
    // Changes one pin's three-bit field by read, mask and write, because the same register holds
    // the fields of other pins. With a shift of 21, bits 21 to 23 are cleared and then take the
    // code.
    void function(int pin, uint32_t code) {
        const uint32_t offset = gpio_reg::functionSelectOffset(pin);
        uint32_t select = registers->read(offset);
        select &= ~(7u << gpio_reg::functionSelectShift(pin));
        registers->write(offset, select | code << gpio_reg::functionSelectShift(pin));
    }
    // One word holds one bit per pin, so this works for pins 0 to 31.
    bool level(int pin) { return (registers->read(gpio_reg::kLevel0) >> pin & 1) != 0; }

    // Declared before gpio, which keeps its address: the clock is built first and destroyed last.
    VirtualClock clock;
    SimulatedGpio gpio{&clock};
    std::unique_ptr<GpioRegisters> registers;
};

TEST_F(Block, AnOutputFollowsSetAndClearAnInputReadsItsPull) {
    registers->write(gpio_reg::kOutputSet0, 1u << 17);
    EXPECT_FALSE(level(17)) << "an input pulled low whatever the latch";
    function(17, gpio_reg::kFunctionOutput);
    EXPECT_TRUE(level(17)) << "the latch drives once the pin is an output";
    registers->write(gpio_reg::kOutputClear0, 1u << 17);
    EXPECT_FALSE(level(17));
    EXPECT_EQ(registers->read(gpio_reg::kOutputSet0), 0u) << "write-only";
    EXPECT_TRUE(level(4)) << "pins 0-8 come up pulled high";
}

TEST_F(Block, APullCodeTakesEffectOnlyOnTheClockPulse) {
    // The code alone changes nothing. Writing bit 24 to the clock register applies it to that pin,
    // and taking the code and the clock away afterwards leaves the pull in place.
    registers->write(gpio_reg::kPullUpDown, gpio_reg::kPullUp);
    EXPECT_FALSE(level(24));
    registers->write(gpio_reg::kPullUpDownClock0, 1u << 24);
    registers->write(gpio_reg::kPullUpDown, gpio_reg::kPullOff);
    registers->write(gpio_reg::kPullUpDownClock0, 0);
    EXPECT_TRUE(level(24));
    EXPECT_EQ(gpio.pull(24), gpio_reg::kPullUp);
    // Pin 25 was not clocked, so it keeps its pull-down.
    EXPECT_EQ(gpio.pull(25), gpio_reg::kPullDown);
}

TEST_F(Block, AKeyPulledUpReadsLowWhileHeld) {
    gpio.setPull(23, gpio_reg::kPullUp);
    // The hold covers 1000 up to but not including 3000 microseconds: the key on pin 23 reads low
    // at 1000 and 2999, and high again at 3000.
    gpio.holdKey(2, 1000, 3000);
    gpio.setKeyDown(6, true);
    EXPECT_TRUE(level(23));
    EXPECT_FALSE(level(27));
    clock.advanceUs(1000);
    EXPECT_FALSE(level(23)) << "down from the hold's start";
    clock.advanceUs(1999);
    EXPECT_FALSE(level(23));
    clock.advanceUs(1);
    EXPECT_TRUE(level(23)) << "up at the hold's end";
    gpio.setKeyDown(6, false);
    gpio.setPull(27, gpio_reg::kPullUp);
    EXPECT_TRUE(level(27));
}

TEST_F(Block, AFailedStepIsReportedOnce) {
    gpio.failAt(SimulatedGpio::Fail::map, EPERM);
    const GpioOpening failed = gpio.open("/x/dev/mem");
    EXPECT_EQ(failed.failure, GpioOpening::Failure::map);
    EXPECT_EQ(failed.error, EPERM);
    // The path is recorded even though the opening failed at its map step.
    EXPECT_EQ(gpio.openedPath(), "/x/dev/mem");
    EXPECT_NE(gpio.open("/x/dev/mem").registers, nullptr);
}

}  // namespace
