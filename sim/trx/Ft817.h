#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/SimPty.h"

// A transceiver of another make on the CAT poll's pseudo-terminal: it answers the 5-byte
// read-frequency command (opcode 3) with its frequency in packed BCD and a mode byte.
class Ft817 {
  public:
    Ft817() = default;
    ~Ft817();
    Ft817(const Ft817&) = delete;
    Ft817& operator=(const Ft817&) = delete;

    bool open();
    const std::string& devicePath() const { return pty_.devicePath(); }
    bool start();
    void stop();

    // Script.
    void setFrequency(int32_t hz);
    void setSilent(bool silent);
    void setBadNibble(bool bad);  // answers carry 0x3A as their third byte

    int32_t frequency() const { return hz_.load(); }
    int answers() const { return answers_.load(); }

  private:
    void run();

    SimPty pty_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int32_t> hz_{14'234'560};
    std::atomic<bool> silent_{false}, bad_{false};
    std::atomic<int> answers_{0};
};
