#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/SimPeer.h"

// A transceiver of another make on the CAT poll's pseudo-terminal: it answers the 5-byte
// read-frequency command (opcode 3) with its frequency in packed BCD and a mode byte.
class Ft817 : public SimPeer {
  public:
    Ft817() : SimPeer("sim-ft817") {}
    ~Ft817() override;

    // Script.
    void setFrequency(int32_t hz);
    void setSilent(bool silent);
    void setBadNibble(bool bad);  // answers carry 0x3A as their third byte

    int32_t frequency() const { return hz_.load(); }
    bool silent() const { return silent_.load(); }
    bool badNibble() const { return bad_.load(); }
    int answers() const { return answers_.load(); }

  private:
    void run() override;

    std::atomic<int32_t> hz_{14'234'560};
    std::atomic<bool> silent_{false}, bad_{false};
    std::atomic<int> answers_{0};
};
