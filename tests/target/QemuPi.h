#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

// One screenshot of the guest's framebuffer, as red, green, blue bytes per pixel.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The emulated Raspberry Pi 3 of scripts/emulated-pi, booted by qemu-system-aarch64: its
// PL011 (/dev/ttyAMA0) on a host terminal device, its console (the mini UART) on pipes, QMP for
// screenshots and the test socket for the GPIO registers. The process is killed and reaped
// when the object goes, whatever the test's outcome.
class QemuPi {
  public:
    struct Files {
        std::string guest;  // folder holding vmlinuz, pi3.dtb, initramfs.gz
        std::string work;   // folder for the sockets and screenshots
    };

    QemuPi(const Files& files, const std::string& amplifierLine);
    ~QemuPi();
    QemuPi(const QemuPi&) = delete;
    QemuPi& operator=(const QemuPi&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits (bounded) until the console has printed text; everything it printed so far.
    bool waitForConsole(const std::string& text, int timeoutMs);
    const std::string& console() const { return console_; }
    bool writeConsole(const std::string& text);
    // The screen now; false when QEMU did not answer.
    bool screenshot(Shot& shot);
    // A 32-bit read of guest physical memory through the test socket.
    bool readRegister(uint64_t address, uint32_t& value);
    // A 32-bit write, as a device on the bus would make it (GPIO set and clear registers).
    bool writeRegister(uint64_t address, uint32_t value);
    // Waits (bounded) for QEMU to end; its exit status, or -1 when it did not end.
    int waitForExit(int timeoutMs);

  private:
    void readConsole(int timeoutMs);
    bool qmp(const std::string& command, std::string& reply);
    bool connectQmp();
    bool connectQtest();
    bool qtest(const std::string& command, std::string& reply);

    Files files_;
    pid_t pid_ = -1;
    int status_ = -1;
    UniqueFd consoleIn_, consoleOut_;
    UniqueFd qmp_, qtest_;
    std::string console_;
    std::string qmpBuffer_, qtestBuffer_;
    int shots_ = 0;
};
