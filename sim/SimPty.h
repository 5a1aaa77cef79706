#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/UniqueFd.h"

// The peer's end of a pseudo-terminal in raw mode; the unit opens devicePath().
class SimPty {
  public:
    bool open();
    const std::string& devicePath() const { return devicePath_; }
    // Waits at most timeoutMs for input and reads what is there; 0 when nothing came or when
    // wake() ended the wait early.
    size_t read(uint8_t* buffer, size_t size, int timeoutMs);
    // Ends a read's wait now (or the next one's, if none is waiting): for work the peer's
    // own thread must do, such as bytes a script queued or a stop.
    void wake();
    // Writes everything unless the line stays full or fails.
    bool write(const uint8_t* data, size_t size);
    bool write(const std::string& text) {
        return write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

  private:
    UniqueFd master_, slave_, wake_;
    std::string devicePath_;
};
