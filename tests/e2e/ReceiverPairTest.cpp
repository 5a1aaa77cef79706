#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "links/LinkState.h"
#include "remote/Link.h"
#include "remote/LoopbackPeer.h"
#include "sim/rx/SimReceiver.h"
#include "support/TestStation.h"

namespace {

constexpr const char* kPhrase = "tandivelurak";

void linkSettings(Works& works, char mode, int port) {
    works.setup->set(setup_pos::WebSocket, mode);
    works.TcpPort = static_cast<uint16_t>(port);
    works.serverHost.set("127.0.0.1");
    works.wsPassPhrase.set(kPhrase);
}

// A 2,048-point spectrum has bins of 93.75 Hz at 192,000 pairs a second; the plot's point p
// shows the sent byte p + 85, which is bin 2p - 684 from the centre.
int plotPointOf(double offsetHz) {
    return static_cast<int>(offsetHz / 93.75) / 2 + 342;
}

// The amplifier unit's receiver stream reaches the operator's plot over the link.
TEST(ReceiverPair, TheReceiversTonesAppearAtTheirPointsOfTheClientsPlot) {
    const int port = FreeLoopbackPort();
    TestStation server(TestStation::Time::kSystem);
    Works& a = server.works();
    linkSettings(a, '1', port);
    a.sys.usbSessions = std::make_unique<SimReceiverSessions>(
        std::vector<SimReceiverSessions::Tone>{{18750.0, 0.3}, {-28125.0, 0.03}});
    a.setup->set(setup_pos::SpectrumSource, '1');
    a.setup->set(setup_pos::Enable1600, '0');
    a.Divide = 2;
    server.threads().start([&a] { Wsocket(a); });
    a.setup->set(setup_pos::EnableFFT, '1');
    StartZibReadFFT(a);

    TestStation client(TestStation::Time::kSystem);
    Works& b = client.works();
    linkSettings(b, '2', port);
    client.threads().start([&b] { Wclient(b); });

    const auto plot = [&b](int point) {
        std::lock_guard lock(*b.serMut);
        return b.plotData->spectrum[point];
    };
    const int strong = plotPointOf(18750.0), weak = plotPointOf(-28125.0);
    // The plot starts zeroed: a spectrum has arrived once the centre shows the noise floor.
    ASSERT_TRUE(waitFor([&] { return plot(342) < -60; }, 20000));
    // Full scale reads 0 dB; a tone's level is its share through the window's gain.
    EXPECT_NEAR(plot(strong), 20 * std::log10(0.3 * 2 * 0.35875), 1.0);
    EXPECT_NEAR(plot(weak), 20 * std::log10(0.03 * 2 * 0.35875), 1.0);
    for (int point : {strong - 20, weak + 20, 342})
        EXPECT_LT(plot(point), plot(weak) - 30);

    a.setup->set(setup_pos::EnableFFT, '0');
    thrFFT.join();
}

}  // namespace
