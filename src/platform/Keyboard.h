#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/UniqueFd.h"

class Clock;

// One record of a Linux input event device, without its time stamp.
struct KeyEvent {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
};

enum class KeyRead {
    Event,   // one event read
    Quiet,   // nothing within the time-out
    Failed,  // the read failed: error says why (ENODEV: the device went away)
};

// One opened console keyboard; the descriptor lives as long as the object.
class KeyboardDevice {
  public:
    virtual ~KeyboardDevice() = default;
    // Waits at most timeoutMs for the next event, so that a caller can look at its run flag
    // between waits.
    virtual KeyRead next(KeyEvent& event, int timeoutMs, int& error) = 0;
};

// The console keyboard service: finds a plugged-in keyboard and opens it for this process
// alone, so that its keys do not reach the system console as well.
class Keyboards {
  public:
    virtual ~Keyboards() = default;
    // The first path matching /dev/input/by-id/*-event-kbd, or an empty text when none.
    virtual std::string find() = 0;
    // Opens the device read-only and grabs it; nullptr (error set) when it cannot be opened.
    virtual std::unique_ptr<KeyboardDevice> open(const std::string& path, int& error) = 0;
};

// The kernel's event devices under the station's paths. In the simulator and the tests the
// device is a FIFO under the sandbox carrying the same records; the grab is then refused by
// the FIFO and makes no difference, since nothing else reads it.
class EventKeyboards : public Keyboards {
  public:
    EventKeyboards(Paths paths, Clock& clock) : paths_(std::move(paths)), clock_(clock) {}
    std::string find() override;
    std::unique_ptr<KeyboardDevice> open(const std::string& path, int& error) override;

  private:
    Paths paths_;
    Clock& clock_;
};
