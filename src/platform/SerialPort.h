#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "platform/UniqueFd.h"

class Clock;

// Raw line settings of one serial link.
struct SerialSettings {
    speed_t baud = B115200;
    int dataBits = 8;
    int stopBits = 1;
    bool ignoreParityErrors = false;
    cc_t vmin = 0;   // bytes a read waits for
    cc_t vtime = 0;  // tenths of a second a read waits
};

// A terminal device in raw mode. Works the same on a UART and on a pseudo-terminal, which is
// how the simulated peers are attached.
class SerialPort {
  public:
    SerialPort() = default;

    // Opens read-write without becoming the controlling terminal, non-blocking: reads are
    // taken only when bytes wait and writes are bounded by a poll.
    bool open(const std::string& path);
    bool configure(const SerialSettings& settings);
    void close() { fd_.reset(); }
    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    // Bytes the driver holds for reading, or -1.
    int bytesWaiting() const;
    // Waits at most timeoutMs for input; true when a read will not block.
    bool waitReadable(int timeoutMs) const;

    struct Wait {
        int bytes = 0;     // bytes waiting when the wait ended; 0 when the time ran out
        int waitedMs = 0;  // time spent, as the clock counts it
    };
    // Waits on the clock's time for bytes, at most timeoutMs. A line that reports hang-up or
    // an error without bytes is waited out like a silent one, so no caller spins on it.
    Wait waitForBytes(Clock& clock, int timeoutMs) const;
    ssize_t read(void* buffer, size_t size);
    // Writes all bytes unless the device fails or stays full for timeoutMs; returns bytes written.
    ssize_t write(const void* data, size_t size, int timeoutMs = 500);

  private:
    UniqueFd fd_;
};
