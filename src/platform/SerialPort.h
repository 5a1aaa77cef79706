#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "platform/UniqueFd.h"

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

    // Opens read-write without becoming the controlling terminal.
    bool open(const std::string& path);
    bool configure(const SerialSettings& settings);
    void close() { fd_.reset(); }
    bool isOpen() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

    // Bytes the driver holds for reading, or -1.
    int bytesWaiting() const;
    // Waits at most timeoutMs for input; true when a read will not block.
    bool waitReadable(int timeoutMs) const;
    ssize_t read(void* buffer, size_t size);
    // Writes all bytes unless the device fails or stays full for timeoutMs; returns bytes written.
    ssize_t write(const void* data, size_t size, int timeoutMs = 500);

  private:
    UniqueFd fd_;
};
