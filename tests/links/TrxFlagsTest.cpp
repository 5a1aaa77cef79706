// The handshake bits that the transceiver link turns over while the refresh pass reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/CommandQueue.h"
#include "core/Works.h"
#include "links/Serial.h"
#include "platform/SerialPort.h"
#include "support/TestStation.h"
#include "tuner/AutoTune.h"

namespace {

// The link sends "TU120;TX2;" and turns "carrier to ask" into "carrier asked". Should the
// refresh (rule D1) ever see neither bit, it asks a second time and the command goes out
// twice. Many rounds against a refresh that runs without pause.
TEST(TrxFlags, TheCarrierIsAskedOnceWhileTheRefreshRuns) {
    TestStation station;
    Works& w = station.works();
    w.running = 1;
    w.ModeWorkIdx = 1;
    w.trxTx = 0;      // the transceiver still receives
    SerialPort port;  // never opened: the write fails, the bits change all the same
    std::atomic<bool> stop{false};
    // Several passes at once widen the net; each is the refresh's own step.
    std::vector<std::thread> refresh;
    for (int i = 0; i < 3; ++i) {
        refresh.emplace_back([&] {
            while (!stop)
                GestTuneTrx(w);
        });
    }
    int askedAgain = 0;
    for (int round = 0; round < 100000; ++round) {
        int32_t command = 0;
        while (TakeCmdLinear(w, command)) {
        }
        w.tuneTrxCount = 0;  // keep rule D2 from giving up
        w.tuneState = 1;     // the carrier is asked for a running search only
        w.tuneFlags = kTuneFlagEnabled | kTuneFlagKeyed | kTuneFlagCarrier;
        SendPendingTrxCommands(w, port);
        askedAgain += (w.tuneFlags & kTuneFlagCarrier) != 0;
    }
    stop = true;
    for (std::thread& t : refresh)
        t.join();
    EXPECT_EQ(askedAgain, 0);
}

}  // namespace
