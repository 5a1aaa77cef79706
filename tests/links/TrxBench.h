#pragma once

#include <string>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/CatSerial.h"
#include "links/Serial.h"
#include "links/TrxParams.h"
#include "platform/Platform.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"
#include "support/BenchThreads.h"
#include "support/TestStation.h"

// One link thread of the unit on its real serial code, over a pseudo-terminal to a simulated
// transceiver, on a temporary root whose /dev/ttyUSB1 (serial link) and /dev/ttyUSB2 (CAT
// poll) are the peers' lines. Exchanges with a live peer run on the system clock; silences
// are best met with the virtual clock, so that the 1.5 s time-outs take no real time. Every
// thread of the bench is stopped and joined before the peers go, a failed assertion or not.
class TrxBench {
  public:
    using Time = TestStation::Time;

    explicit TrxBench(Time time = Time::kSystem) : station_(time) {
        InitFaultTable(works());
        works().setup->setText(setup_pos::SerPort, 13, "/dev/ttyUSB1");
        works().setup->setText(setup_pos::CatSerialPort, 13, "/dev/ttyUSB2");
        works().setup->set(setup_pos::SpectrumSource, '0');
        trx_.setStreaming(false);
        if (trx_.open()) station_.attachPeer(trx_.devicePath(), "/dev/ttyUSB1");
        if (ft817_.open()) station_.attachPeer(ft817_.devicePath(), "/dev/ttyUSB2");
    }
    ~TrxBench() {
        threads().stop();
        trx_.stop();
        ft817_.stop();
    }

    Works& works() { return station_.works(); }
    CapturedLog& log() { return station_.log(); }
    BenchThreads& threads() { return station_.threads(); }
    TrxController& trx() { return trx_; }
    Ft817& ft817() { return ft817_; }
    VirtualClock* virtualClock() { return station_.virtualClock(); }
    const std::string& root() const { return station_.root(); }

    bool startSerial(bool waitForPort = true) {
        works().setup->set(setup_pos::SerialLink, '1');
        if (!trx_.start()) return false;
        threads().start([this] { Serial(works()); });
        // Bytes sent before the port is set up would be discarded with its pending input.
        return !waitForPort ||
               waitFor(
                   [this] {
                       return log().hasSystem(
                           kLogInfo,
                           "OK works->serFD=" + std::to_string(works().serFD) + " (/dev/ttyUSB1)");
                   },
                   5000);
    }
    bool startCatPoll() {
        works().setup->set(setup_pos::CatSerialPoll, '1');
        if (!ft817_.start()) return false;
        threads().start([this] { CatSerial(works()); });
        return true;
    }
    // Drops both link flags, as leaving the interface mode does, and waits for the threads.
    void stop() {
        threads().stopLinks();
        trx_.stop();
        ft817_.stop();
    }

    TrxParams params() {
        TrxParams copy{};
        getParameters(copy, works());
        return copy;
    }
    int progressCount(const std::string& text) {
        int n = 0;
        for (const auto& line : log().progressTexts())
            if (line == text) ++n;
        return n;
    }

  private:
    TestStation station_;
    TrxController trx_;
    Ft817 ft817_;
};
