#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Works.h"
#include "support/TestStation.h"
#include "ui/Gpio.h"

// The button thread's cycles run one by one on a test station: the simulated register block on
// the virtual clock, the pins configured as at start, and a dispatcher that records every key
// event with the cycle and the time it came in.
class GpioBench {
  public:
    struct KeyCall {
        int key;
        int longMask;
        int cycle;
        int64_t atUs;
    };

    GpioBench() {
        works().running = 1;
        EXPECT_EQ(OpenGpioRegisters(works(), registers_), 0);
        ConfigureGpioPins(works(), *registers_);
    }

    Works& works() { return station_.works(); }
    TestStation& station() { return station_; }
    SimulatedGpio& gpio() { return station_.gpio(); }
    GpioRegisters& registers() { return *registers_; }
    KeyPoll& keys() { return keys_; }
    const std::vector<KeyCall>& calls() const { return calls_; }
    int64_t nowUs() { return station_.clock().monotonicUs(); }
    int cycles() const { return cycles_; }

    // What the dispatcher answers (non-zero: the action repeats); by default 0.
    void answer(std::function<int(int key, int longMask)> answer) { answer_ = std::move(answer); }
    KeyDispatcher dispatcher() {
        return [this](Works&, int key, int longMask) {
            calls_.push_back({key, longMask, cycles_, nowUs()});
            return answer_(key, longMask);
        };
    }

    // One cycle and its sleep, as the thread runs them.
    void cycle() {
        GpioCycle(works(), *registers_, keys_, dispatcher());
        station_.clock().sleepUs(kGpioCycleUs);
        ++cycles_;
        if (afterCycle_) afterCycle_();
    }
    void runUntilUs(int64_t us) {
        while (nowUs() < us)
            cycle();
    }
    void afterEachCycle(std::function<void()> look) { afterCycle_ = std::move(look); }

  private:
    TestStation station_;
    std::unique_ptr<GpioRegisters> registers_;
    KeyPoll keys_;
    std::vector<KeyCall> calls_;
    std::function<int(int, int)> answer_ = [](int, int) { return 0; };
    std::function<void()> afterCycle_;
    int cycles_ = 0;
};
