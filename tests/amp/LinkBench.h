#pragma once

#include <string>

#include "amp/Linear.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "platform/Platform.h"
#include "sim/amp/AmpController.h"
#include "support/BenchThreads.h"
#include "support/TestStation.h"

// The unit's link thread on the real serial code, talking over a pseudo-terminal to the
// simulated controller, on a temporary root whose /dev/ttyAMA0 is the controller's line.
// Exchanges with a live controller run on the system clock; a silent controller is best met
// with the virtual clock, so that the reply time-outs take no real time. Every thread of the
// bench is stopped and joined before the controller goes, a failed assertion or not.
class LinkBench {
  public:
    using Time = TestStation::Time;

    explicit LinkBench(Time time = Time::kSystem) : station_(time) {
        InitFaultTable(works());
        works().setup->setText(setup_pos::LinPort, 13, "/dev/ttyAMA0");
        if (amp_.open()) station_.attachPeer(amp_.devicePath(), "/dev/ttyAMA0");
    }
    ~LinkBench() { stop(); }

    Works& works() { return station_.works(); }
    CapturedLog& log() { return station_.log(); }
    BenchThreads& threads() { return station_.threads(); }
    AmpController& amp() { return amp_; }
    const std::string& root() const { return station_.root(); }
    void writeFile(const std::string& absolute, const std::string& content) const {
        station_.writeFile(absolute, content);
    }

    bool start() {
        if (!amp_.start()) return false;
        threads().start([this] { Linear(works()); });
        return true;
    }
    void stop() {
        threads().stop();
        amp_.stop();
    }

  private:
    TestStation station_;
    AmpController amp_;
};
