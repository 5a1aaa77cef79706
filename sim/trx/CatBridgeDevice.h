#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "sim/SimPeer.h"

class Log;

// The transceiver's own CAT port, as the unit finds it at /dev/RIDIROD0: it answers the probe
// "DT;" with "DT001;". As a transceiver it also answers a few CAT commands; as the remote
// operator's end (a program on a PC typing into the client's port) it only keeps what it
// receives and sends what the test types.
class CatBridgeDevice : public SimPeer {
  public:
    enum class Role { kTransceiver, kOperator };
    // With a log, every message received after the probe is written to standard error.
    explicit CatBridgeDevice(Role role, Log* log = nullptr)
        : SimPeer("sim-catbridge"), role_(role), log_(log) {}
    ~CatBridgeDevice() override;

    void setFrequency(int32_t hz) { hz_ = hz; }
    // Bytes to send on the line, as typed at the port.
    void type(const std::string& text);
    // Every byte received after the probe.
    std::string received() const;
    int probes() const { return probes_.load(); }

  private:
    void run() override;
    std::string answer(const std::string& command) const;

    Role role_;
    Log* log_;
    std::atomic<int32_t> hz_{7'074'000};
    std::atomic<int> probes_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::string typed_;
};
