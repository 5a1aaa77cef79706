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

    explicit LinkBench(Time time = Time::kSystem)
        : station_(time == Time::kVirtual ? TestStation::Time::kVirtual
                                          : TestStation::Time::kSystem) {
        InitFaultTable(works());
        works().setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
        if (amp_.open()) {
            std::filesystem::create_symlink(amp_.devicePath(), station_.root() + "/dev/ttyAMA0");
        }
    }
    ~LinkBench() { stop(); }

    Works& works() { return station_.works(); }
    CapturedLog& log() { return station_.log(); }
    AmpController& amp() { return amp_; }
    const std::string& root() const { return station_.root(); }
    void writeFile(const std::string& absolute, const std::string& content) const {
        station_.writeFile(absolute, content);
    }

    bool start() {
        if (!amp_.start()) return false;
        thread_ = std::thread([this] { Linear(works()); });
        return true;
    }
    void stop() {
        works().running = 0;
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
    TestStation station_;
    AmpController amp_;
    std::thread thread_;
};
