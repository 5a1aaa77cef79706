#include "core/Works.h"
#include "platform/ProcessEnd.h"
#include "ui/Gpio.h"
#include "ui/Keys.h"

void SetPinFunction(GpioRegisters& gpio, int pin, uint32_t function) {
    const uint32_t offset = gpio_reg::functionSelectOffset(pin);
    const int shift = gpio_reg::functionSelectShift(pin);
    uint32_t select = gpio.read(offset);
    select &= ~(gpio_reg::kFunctionMask << shift);
    select |= (function & gpio_reg::kFunctionMask) << shift;
    gpio.write(offset, select);
}

void DrivePin(GpioRegisters& gpio, int pin, bool high) {
    gpio.write(high ? gpio_reg::kOutputSet0 : gpio_reg::kOutputClear0, 1u << pin);
}

bool PinLevel(GpioRegisters& gpio, int pin) {
    return (gpio.read(gpio_reg::kLevel0) & (1u << pin)) != 0;
}

int OpenGpioRegisters(Works& works, std::unique_ptr<GpioRegisters>& gpio) {
    Log& log = *works.sys.log;
    LogPrintf(log, kLogInfo, "GPIO operations start\n");
    GpioOpening opening = works.sys.gpio->open(works.sys.paths.of("/dev/mem"));
    switch (opening.failure) {
        case GpioOpening::Failure::open:
            LogPrintf(log, kLogError, "can't open /dev/mem");
            return 8;
        case GpioOpening::Failure::map:
            LogPrintf(log, kLogError, "mmap error %d\n", opening.error);
            return -1;
        case GpioOpening::Failure::none:
            break;
    }
    gpio = std::move(opening.registers);
    return 0;
}

void ConfigureGpioPins(Works& works, GpioRegisters& gpio) {
    using namespace gpio_pin;
    // The board lines and the update line are set high before they drive, at their idle
    // levels: a clock line that fell at start would hand the board a bit that was never sent,
    // and a low update line would show an armed update.
    for (int pin : {kBoardData, kBoardClock, kFwUpdate})
        DrivePin(gpio, pin, true);
    for (int pin : {kBoardData, kBoardClock, kPollMark, kFwUpdate})
        SetPinFunction(gpio, pin, gpio_reg::kFunctionOutput);

    uint32_t keyPins = 0;
    for (int n = 1; n <= kKeys; ++n) {
        SetPinFunction(gpio, key(n), gpio_reg::kFunctionInput);
        keyPins |= 1u << key(n);
    }
    // The chip takes a pull code only while its clock is given, and needs a short settling
    // time on each side of the pulse.
    Clock& clock = *works.sys.clock;
    gpio.write(gpio_reg::kPullUpDown, gpio_reg::kPullUp);
    clock.sleepUs(5);
    gpio.write(gpio_reg::kPullUpDownClock0, keyPins);
    clock.sleepUs(5);
    gpio.write(gpio_reg::kPullUpDown, gpio_reg::kPullOff);
    gpio.write(gpio_reg::kPullUpDownClock0, 0);
}

void DriveCycleOutputs(Works& works, GpioRegisters& gpio) {
    DrivePin(gpio, gpio_pin::kPollMark, true);
    DrivePin(gpio, gpio_pin::kBoardClock, true);
    const bool fwArmed = (works.updateFlags.load() & kUpdateFlagFwArm) != 0;
    DrivePin(gpio, gpio_pin::kFwUpdate, !fwArmed);
}

void GpioCycle(Works& works, GpioRegisters& gpio, KeyPoll& keys, const KeyDispatcher& dispatch) {
    DriveCycleOutputs(works, gpio);
    ScheduleBoardPoll(works);
    ExchangeWithBoard(works, gpio);
    const uint32_t levels = gpio.read(gpio_reg::kLevel0);
    PollKeys(works, keys, levels, works.sys.clock->monotonicUs(), dispatch);
}

void GpioLoop(Works& works, const KeyDispatcher& dispatch) {
    Log& log = *works.sys.log;
    std::unique_ptr<GpioRegisters> gpio;
    // There is no panel without its keys: the unit cannot be operated, so it does not run.
    if (const int status = OpenGpioRegisters(works, gpio); status != 0) EndProcess(status);
    ConfigureGpioPins(works, *gpio);

    KeyPoll keys;
    LogPrintf(log, kLogInfo, "GPIO loop start\n");
    ErrPrintf(log, " t1 %d %d, t2 %d %d, t3 %d %d, t4 %d %d, t5 %d %d, t6 %d %d\n", keys.stable[0],
              keys.previous[0], keys.stable[1], keys.previous[1], keys.stable[2], keys.previous[2],
              keys.stable[3], keys.previous[3], keys.stable[4], keys.previous[4], keys.stable[5],
              keys.previous[5]);
    while (works.running != 0) {
        GpioCycle(works, *gpio, keys, dispatch);
        works.sys.clock->sleepUs(kGpioCycleUs);
    }
    LogPrintf(log, kLogInfo, "GPIO operations end\n");
}

void GPIO(Works& works) {
    GpioLoop(works, DecodeTasto);
}
