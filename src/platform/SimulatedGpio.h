#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Gpio.h"

class Clock;

// The levels of the block's pins as a simulated device sees them, and its hold on the pins
// the station leaves as inputs. Only valid inside GpioPeer::linesChanged.
class GpioLines {
  public:
    virtual ~GpioLines() = default;
    virtual bool level(int pin) const = 0;
    virtual bool isOutput(int pin) const = 0;
    // Drives a pin from outside; the level register shows it while the pin is an input.
    virtual void drive(int pin, bool high) = 0;
    virtual void release(int pin) = 0;
    // Monotonic time of the block's clock, in microseconds (0 without a clock).
    virtual int64_t nowUs() const = 0;
};

// Simulated hardware wired to some pins of the block (the I/O board). It is told of every
// register write, under the block's lock: it must not call back into the block.
class GpioPeer {
  public:
    virtual ~GpioPeer() = default;
    virtual void linesChanged(GpioLines& lines) = 0;
};

// Tests and the simulator: a register block with the chip's layout and behaviour. Function
// select, output set and clear, the level register and the pull-up/down clocking act as on
// the chip (pins 0-8 come up pulled high, the others pulled low); an input pin reads what a
// peer or a key drives on it, else its pull. The six panel keys are buttons to ground on
// GPIO 22-27 (key n on 21 + n): a pressed key reads 0.
//
// Key API, for a test, the simulator's key script or a panel in a browser (any thread):
//   setKeyDown(key, down)        presses (true) or releases (false) key 1-6 now;
//   holdKey(key, fromUs, untilUs) holds key 1-6 down while the block's clock reads a time in
//                                [fromUs, untilUs): with a virtual clock, a press at an exact
//                                point of the station's own time.
// A key is down while either says so.
class SimulatedGpio : public Gpio {
  public:
    enum class Fail { none, open, map };
    static constexpr int kKeys = 6;
    static constexpr int kFirstKeyPin = 22;

    explicit SimulatedGpio(Clock* clock = nullptr) : clock_(clock) { reset(); }

    GpioOpening open(const std::string& memoryDevice) override;

    // The next open fails at this step, with this errno.
    void failAt(Fail step, int error);
    std::string openedPath() const;

    void setKeyDown(int key, bool down);
    void holdKey(int key, int64_t fromUs, int64_t untilUs);
    void attach(GpioPeer& peer);
    // Sets a pin's pull as the chip's pull-up clocking would (a board's resistor, say).
    void setPull(int pin, uint32_t pullCode);

    // What the station did to the block.
    uint32_t function(int pin) const;
    uint32_t pull(int pin) const;
    bool level(int pin) const;
    uint32_t outputLatch() const;
    // Every register write from now on, in order, as (offset, value).
    void recordWrites(bool on);
    std::vector<std::pair<uint32_t, uint32_t>> writes() const;

  private:
    class Registers;
    class Lines;

    static constexpr int kPins = 32;
    static constexpr size_t kWords = gpio_reg::kPageBytes / 4;

    void reset();
    uint32_t readLocked(uint32_t offset) const;
    void writeLocked(uint32_t offset, uint32_t value);
    bool levelLocked(int pin, int64_t nowUs) const;
    bool keyDownLocked(int pin, int64_t nowUs) const;
    bool isOutputLocked(int pin) const;
    int64_t nowUs() const;

    struct Hold {
        int key;
        int64_t fromUs, untilUs;
    };

    Clock* clock_;
    mutable std::mutex mutex_;
    std::array<uint32_t, kWords> words_{};  // registers as written (function select, pulls...)
    uint32_t latch_ = 0;                    // output levels set and cleared by the station
    std::array<uint32_t, kPins> pulls_{};
    uint32_t drivenMask_ = 0, drivenLevels_ = 0;  // what peers drive
    uint32_t keysDown_ = 0;                       // pins held low by setKeyDown
    std::vector<Hold> holds_;
    std::vector<GpioPeer*> peers_;
    Fail fail_ = Fail::none;
    int failError_ = 0;
    std::string openedPath_;
    bool recording_ = false;
    std::vector<std::pair<uint32_t, uint32_t>> writes_;
};
