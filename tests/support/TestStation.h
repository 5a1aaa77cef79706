#pragma once

#include <memory>
#include <string>

#include "core/Works.h"
#include "platform/Platform.h"
#include "platform/SimulatedGpio.h"
#include "station/WireStation.h"
#include "support/BenchThreads.h"

// A temporary folder removed with its contents when the object goes.
class TempRoot {
  public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A station record on a test platform: every path under a temporary root with the settings
// folder made, a captured log, a scripted shell, a virtual clock, a virtual screen and a
// simulated GPIO block on that clock, wired as
// the station program wires its own. Tests that talk to a live simulated peer take the system
// clock instead. Every thread started on the record, by a test or by a starter, is stopped and
// joined before the record goes.
class TestStation {
  public:
    enum class Time { kVirtual, kSystem };

    explicit TestStation(Time time = Time::kVirtual);
    ~TestStation() { threads_.stop(); }
    TestStation(const TestStation&) = delete;
    TestStation& operator=(const TestStation&) = delete;

    Works& works() { return *works_; }
    CapturedLog& log() { return *log_; }
    ScriptedShell& shell() { return *shell_; }
    VirtualClock& clock() { return *clock_; }        // only with Time::kVirtual
    VirtualClock* virtualClock() { return clock_; }  // nullptr with Time::kSystem
    VirtualScreen& screen() { return *screen_; }
    SimulatedGpio& gpio() { return *gpio_; }
    BenchThreads& threads() { return threads_; }
    const std::string& root() const { return root_.path(); }
    // The real location of a station path.
    std::string file(const std::string& absolute) const { return platform_.paths.of(absolute); }

    void writeFile(const std::string& absolute, const std::string& content) const;
    // Puts a simulated peer's line at a station device path, as plugging its cable in would.
    void attachPeer(const std::string& peerLine, const std::string& device) const;
    std::string readFile(const std::string& absolute) const;

  private:
    TempRoot root_;
    Platform platform_;
    CapturedLog* log_;
    ScriptedShell* shell_;
    VirtualClock* clock_ = nullptr;
    VirtualScreen* screen_;
    SimulatedGpio* gpio_;
    StationObjects objects_;
    std::unique_ptr<Works> works_;
    BenchThreads threads_;
};
