#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Gpio.h"

struct Works;

// Pins of the panel on the GPIO block.
namespace gpio_pin {
constexpr int kBoardData = 4;   // I/O board data line; an input while the board replies
constexpr int kBoardClock = 6;  // I/O board clock line, idle high
constexpr int kFwUpdate = 13;   // low while a firmware update is armed
constexpr int kPollMark = 16;   // driven high on every poll cycle
constexpr int kFirstKey = 22;   // key n on GPIO 21 + n, level 0 = pressed
constexpr int kKeys = 6;
constexpr int key(int n) {
    return kFirstKey + n - 1;
}
}  // namespace gpio_pin

// I/O board commands and the poll that asks for each reading.
namespace board_cmd {
constexpr uint8_t kNone = 0xFF;
constexpr uint8_t kVersion = 0xB0;
constexpr uint8_t kSupply12 = 0xD1;
constexpr uint8_t kSupply15 = 0xD2;
constexpr uint8_t kSupplyAmp = 0xD3;
constexpr int32_t kPollCycles = 200;  // cycles between two polls, less the poll's own
constexpr int kReplyBits = 12;
constexpr int64_t kWaitUs = 200;  // every wait of the exchange
}  // namespace board_cmd

constexpr int64_t kGpioCycleUs = 2000;
constexpr int kDebounceCount = 5;

// The key dispatcher the thread hands each key event to: key 1-6 and the long-press mask (0 for
// a short press, bit key-1 for a long press or a repeat); non-zero when the action may repeat
// while the key stays down.
using KeyDispatcher = std::function<int(Works& works, int key, int longMask)>;

// Debounce and press timing of the six keys, from one cycle to the next.
struct KeyPoll {
    int stable[gpio_pin::kKeys];    // accepted level per key: 1 released, 0 down
    int previous[gpio_pin::kKeys];  // stable level as last seen by the timing, -1 before any
    int counter[gpio_pin::kKeys];   // cycles the level has differed from the stable one
    uint32_t started = 0;           // keys whose press is being timed (one at a time)
    uint32_t fired = 0;             // keys whose long action is done until release
    int repeats = 0;                // actions taken since the press began
    int64_t startUs = 0;            // when the press, or the last repeat, began

    KeyPoll();
};

// Register access for the panel's pins.
void SetPinFunction(GpioRegisters& gpio, int pin, uint32_t function);
void DrivePin(GpioRegisters& gpio, int pin, bool high);
bool PinLevel(GpioRegisters& gpio, int pin);

// Opens and maps the GPIO page through the platform, with the thread's start line. On failure
// it logs why and returns the process's exit status (8 when the device does not open, -1 when
// the page does not map); 0 with the registers in gpio.
int OpenGpioRegisters(Works& works, std::unique_ptr<GpioRegisters>& gpio);
// The start-up configuration of the panel's pins: the board lines and GPIO 16 as outputs,
// GPIO 13 high then an output, the keys as inputs with their pull-ups clocked in.
void ConfigureGpioPins(Works& works, GpioRegisters& gpio);

// One poll cycle without its closing sleep: the outputs, the board scheduler and exchange,
// the keys.
void GpioCycle(Works& works, GpioRegisters& gpio, KeyPoll& keys, const KeyDispatcher& dispatch);
void DriveCycleOutputs(Works& works, GpioRegisters& gpio);
// Queues the next reading when no command is pending: one every 201 cycles, each of the four
// every fifth time.
void ScheduleBoardPoll(Works& works);
// Sends the pending command, if any, and stores the reply's low 8 bits in its slot.
void ExchangeWithBoard(Works& works, GpioRegisters& gpio);
// Debounces the keys of one level sample and times their presses, calling dispatch for each
// key event.
void PollKeys(Works& works, KeyPoll& keys, uint32_t levels, int64_t nowUs,
              const KeyDispatcher& dispatch);

// The button thread: the loop below with the panel's key dispatcher, DecodeTasto.
void GPIO(Works& works);
// The button thread's body with its dispatcher: runs until works.running is 0; ends the
// process when the GPIO page cannot be had.
void GpioLoop(Works& works, const KeyDispatcher& dispatch);
