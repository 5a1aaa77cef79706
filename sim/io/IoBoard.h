#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/SimulatedGpio.h"

// The small I/O board on the unit's two-wire link (data on GPIO 4, clock on GPIO 6): it takes a
// command byte, most significant bit first, on the falling clock edges while the data line is
// the station's output, then answers 12 bits, most significant first, putting each out on a
// falling edge once the station has made the data line an input. The reply's top four bits
// echo the command's top four; the low eight are the answer:
//   0xB0 firmware version;  0xD1, 0xD2, 0xD3 the 12 V, 15 V and amplifier supply through the
//   board's divider and 8-bit converter (3.3 V reference, divider 118 for the 60 W amplifier,
//   348 for the 120 W one); 0x95 / 0xA5 remote operation on / off and 0x85 hardware off, answered
//   with the board's state bits (bit 0 remote, bit 1 hardware off).
// Another command gets no answer: the line stays at its idle level.
class IoBoard : public GpioPeer {
  public:
    static constexpr int kDataPin = 4;
    static constexpr int kClockPin = 6;

    // What the board measures.
    struct Supply {
        bool model120 = false;
        double volts12 = 12.0;
        double volts15 = 15.0;
        double voltsAmp = 13.8;
    };

    // The lines as the board saw them at one change.
    struct LineSample {
        int64_t atUs;
        bool clock;
        bool data;
        bool dataIsOutput;  // the station drives the data line
    };
    // One command on the wire and what the board answered.
    struct Exchange {
        uint8_t command = 0;
        uint16_t reply = 0;
        bool answered = false;
        std::vector<LineSample> lines;
    };

    explicit IoBoard(uint8_t version = 0x21) : version_(version) {}

    // Where the readings come from; by default a 60 W amplifier at 13.8 V. Called under the
    // GPIO block's lock.
    void measure(std::function<Supply()> supply);
    // The reply the board gives to a command (12 bits), or -1 when it stays silent.
    int replyTo(uint8_t command);
    // The last exchanges, oldest first (at most 16 kept).
    std::vector<Exchange> exchanges() const;

    void linesChanged(GpioLines& lines) override;

  private:
    enum class Phase { command, reply };

    static uint8_t reading(double volts, bool model120);
    int answerLocked(uint8_t command);

    mutable std::mutex mutex_;
    std::function<Supply()> supply_;
    uint8_t version_;
    uint8_t state_ = 0;
    Phase phase_ = Phase::command;
    bool clock_ = true, data_ = true, dataIsOutput_ = false;
    uint32_t shift_ = 0;
    int bits_ = 0;
    int reply_ = -1;
    std::deque<LineSample> lead_;
    Exchange current_;
    std::deque<Exchange> done_;
};
