#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "amp/Linear.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "platform/Platform.h"
#include "sim/amp/AmpController.h"
#include "support/TestStation.h"

// The unit's link thread on the real serial code, talking over a pseudo-terminal to the
// simulated controller, on a temporary root whose /dev/ttyAMA0 is the controller's line.
// Exchanges with a live controller run on the system clock; a silent controller is best met
// with the virtual clock, so that the reply time-outs take no real time.
class LinkBench {
  public:
    enum class Time { kSystem, kVirtual };

    explicit LinkBench(Time time = Time::kSystem) {
        platform_.paths = Paths(root_.path());
        auto log = std::make_unique<CapturedLog>();
        log_ = log.get();
        platform_.log = std::move(log);
        platform_.shell = std::make_unique<ScriptedShell>();
        if (time == Time::kVirtual) {
            platform_.clock = std::make_unique<VirtualClock>();
        } else {
            platform_.clock = std::make_unique<SystemClock>();
        }
        std::filesystem::create_directories(root_.path() + "/dev");
        works_ = std::make_unique<Works>(platform_);
        works_->setup = &setup_;
        InitGlobalVar(*works_);
        InitFaultTable(*works_);
        setup_.setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
        if (amp_.open()) {
            std::filesystem::create_symlink(amp_.devicePath(), root_.path() + "/dev/ttyAMA0");
        }
    }
    ~LinkBench() { stop(); }

    Works& works() { return *works_; }
    CapturedLog& log() { return *log_; }
    AmpController& amp() { return amp_; }
    const std::string& root() const { return root_.path(); }

    bool start() {
        if (!amp_.start()) return false;
        thread_ = std::thread([this] { Linear(*works_); });
        return true;
    }
    void stop() {
        works_->running = 0;
        if (thread_.joinable()) thread_.join();
        amp_.stop();
    }

    // Bounded wait (real time) for a condition of the record or the controller.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
        for (int waited = 0; waited < timeoutMs; waited += 2) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

  private:
    TempRoot root_;
    Platform platform_;
    CapturedLog* log_ = nullptr;
    SetupRecord setup_;
    std::unique_ptr<Works> works_;
    AmpController amp_;
    std::thread thread_;
};
